#include "core/GameShared.h"

namespace cvn {

const std::string NameAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.";

uint8_t gCarColour = 0;
bool gGameSettingsApplied = false;
int32_t gMirrorTrack = 0;
uint8_t gSoloRace = 0;

void ResetGameShared()
{
    gCarColour = 0;
    gGameSettingsApplied = false;
    gMirrorTrack = 0;
    gSoloRace = 0;
}

} // namespace cvn
