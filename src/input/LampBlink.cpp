/*
 * Drives a lamp that follows its button or blinks from the game timer. For example, a remaining
 * time of 300 has bit 0x100 set, so the lamp is lit; at 200 it is dark unless the button is held.
 */
#include "input/LampBlink.h"

#include "core/GameTimer.h"
#include "input/CabinetInputs.h"

namespace cvn {
namespace {

constexpr std::uint32_t kBlinkBit = 0x100;

} // namespace

void BlinkLamp(std::uint32_t lamps, ControlBits button)
{
    // Whether the lamps are lit is read from SetLamps(0), masked to these lamps.
    const bool on = (SetLamps(0) & lamps) != 0;
    const bool want =
        IsControlHeld(button) || (static_cast<std::uint32_t>(GetTimerRemaining()) & kBlinkBit) != 0;
    if (want && !on) {
        SetLamps(static_cast<std::int32_t>(lamps));
    } else if (on && !want) {
        SetLamps(static_cast<std::int32_t>(~lamps));
    }
}

} // namespace cvn
