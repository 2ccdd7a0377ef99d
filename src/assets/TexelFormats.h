#pragma once
// Texture format codes of the arcade's texture records.

#include <cstdint>

namespace cvn {

// 8-bit: Y in bits 7..4, I in 3..2, Q in 1..0, colours from the texture's NCC table.
inline constexpr std::uint8_t kFormatYiq = 1;
inline constexpr std::uint8_t kFormatAlpha8 = 2;
inline constexpr std::uint8_t kFormatIntensity8 = 3;
// 8-bit: alpha in bits 7..4, intensity in 3..0.
inline constexpr std::uint8_t kFormatAlphaIntensity44 = 4;
// 16-bit: alpha in the high byte, YIQ in the low byte.
inline constexpr std::uint8_t kFormatAlphaYiq = 9;
inline constexpr std::uint8_t kFormatRgb565 = 10;
inline constexpr std::uint8_t kFormatArgb1555 = 11;

} // namespace cvn
