#pragma once
// The select screens' flags and option bytes that a game reset puts back to
// their start. Track select and car select own and drive them (the drones
// option, which the race reads too, is a shared word of core/GameShared.h).

#include <cstdint>

namespace cvn {

extern uint8_t gTrackChosen;        // the track choice is final
extern uint8_t gCarChosen;          // the car is chosen; the transmission follows
extern uint8_t gTransmissionChosen; // the transmission is chosen: the choice is final
extern uint8_t gCarSelectFlag;      // bit 0 of the local car slot's flags
// The force-feedback choice 0..2, shown by car select and read by nothing
// else: no force reaches any device.
extern uint8_t gFeedbackLevel;

// At every game reset: the chosen flags, the solo-race flag and the mirror word
// to 0; the two option bytes and the feedback level to 1.
void ResetSelectFlags();

} // namespace cvn
