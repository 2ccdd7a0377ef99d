#pragma once
// Float-to-integer conversions that cannot overflow: the value is truncated
// toward zero and clamped to the target's range first (a plain cast of an
// out-of-range float is undefined). NaN becomes 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace cvn {

template <typename Int> Int SaturateTo(double value)
{
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<Int>::max());
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= kLow) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= kHigh) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

inline std::int32_t SaturateToInt32(double value)
{
    return SaturateTo<std::int32_t>(value);
}

inline std::int16_t SaturateToInt16(double value)
{
    return SaturateTo<std::int16_t>(value);
}

} // namespace cvn
