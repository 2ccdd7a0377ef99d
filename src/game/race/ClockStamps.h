#pragma once
// Time stamps of the race effects: the low 32 bits of the game clock.

#include "core/GameTimer.h"

#include <cstdint>

namespace cvn {

// Milliseconds from the stamp to now, across a wrap of the clock.
[[nodiscard]] inline std::int32_t MsSince(std::int32_t stamp)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClockLow()) -
                                     static_cast<std::uint32_t>(stamp));
}

} // namespace cvn
