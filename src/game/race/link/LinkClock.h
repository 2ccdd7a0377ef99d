#pragma once
// The link's time stamps and node masks: times are the low 32 bits of the
// game clock and are compared by wrapping difference.

#include "core/GameTimer.h"

#include <cstdint>

namespace cvn {

[[nodiscard]] inline std::uint32_t LinkClock()
{
    return static_cast<std::uint32_t>(GameClockLow());
}

// Milliseconds since then; negative for a time ahead of the clock.
[[nodiscard]] inline std::int32_t LinkAge(std::uint32_t then)
{
    return static_cast<std::int32_t>(LinkClock() - then);
}

[[nodiscard]] inline std::uint32_t NodeBit(std::uint32_t node)
{
    return 1u << node;
}

} // namespace cvn
