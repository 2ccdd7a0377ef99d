/*
 * Holds the select flags. ResetSelectFlags zeroes the chosen, solo and mirror words and sets the
 * drones option, car-select flag and feedback level to 1.
 */
#include "game/frontend/kit/SelectFlags.h"

#include "core/GameShared.h"

namespace cvn {

uint8_t gTrackChosen = 0;
uint8_t gCarChosen = 0;
uint8_t gTransmissionChosen = 0;
uint8_t gCarSelectFlag = 1;
uint8_t gFeedbackLevel = 1;

void ResetSelectFlags()
{
    gTrackChosen = 0;
    gCarChosen = 0;
    gTransmissionChosen = 0;
    gSoloRace = 0;
    gMirrorTrack = 0;
    gDroneOption = 1;
    gCarSelectFlag = 1;
    gFeedbackLevel = 1;
}

} // namespace cvn
