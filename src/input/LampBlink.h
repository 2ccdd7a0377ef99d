#pragma once
// A cabinet lamp that is lit while its button is held and otherwise blinks
// with the game timer (512 ms period), as the screens and the race's crash
// handling show it.

#include "core/InputAction.h"

#include <cstdint>

namespace cvn {

// Lights lamps while button is held or bit 8 of the timer's remaining time is
// set, else clears them; makes no lamp call when they already are as wanted.
void BlinkLamp(std::uint32_t lamps, ControlBits button);

} // namespace cvn
