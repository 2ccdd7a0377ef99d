#pragma once
// Analog values scaled to the game's fixed-point forms.

#include <cmath>
#include <cstdint>
#include <limits>

namespace cvn {

// lroundf(value * scale) (halves away from zero) kept to 16 bits; clamped
// first, so an out-of-range or NaN value never converts undefined.
[[nodiscard]] inline int16_t RoundScaled(float value, float scale)
{
    const float scaled = value * scale;
    if (std::isnan(scaled)) {
        return 0;
    }
    constexpr auto kMin = static_cast<float>(std::numeric_limits<int16_t>::min());
    constexpr auto kMax = static_cast<float>(std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(std::lround(std::fmin(std::fmax(scaled, kMin), kMax)));
}

} // namespace cvn
