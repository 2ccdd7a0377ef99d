#pragma once
// Reading frames back from the window: colour channels, a comparison that
// allows for blending and sRGB rounding, the sRGB encoding of a linear value,
// and saving a frame as a PNG for people to look at.

#include "support/XWindowControl.h"

#include <cstdint>
#include <filesystem>

namespace cvn::test {

[[nodiscard]] std::uint8_t Channel(std::uint32_t rgb, int shift);
// Within 4 per channel: blending and the sRGB conversions round.
[[nodiscard]] bool Near(std::uint32_t rgb, std::uint32_t expected);
// A linear value as the sRGB swap chain stores it.
[[nodiscard]] std::uint32_t Encode(float linear);
[[nodiscard]] std::uint32_t EncodeRgb(float r, float g, float b);
void SavePicture(const WindowImage& image, const std::filesystem::path& file);

} // namespace cvn::test
