#pragma once
// The mix volume curve, by volume index 0..255: 0 at index 0, 0.25 at 128,
// 2.0 at 255. The lower half is a smooth, rising curve through the sound
// board's known points; the upper half repeats it at growing steps.

#include <array>
#include <cstddef>

namespace cvn {

inline constexpr std::size_t kVolumeTableSize = 256;

[[nodiscard]] const std::array<float, kVolumeTableSize>& VolumeTable();

} // namespace cvn
