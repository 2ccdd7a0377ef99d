#pragma once
// The frame's clear colour (also the fog colour of the linear and constant fog
// modes) and the conversions of the game's colour words. Main thread only.

#include <array>
#include <cstdint>

namespace cvn {

using RgbColour = std::array<float, 3>;
using RgbaColour = std::array<float, 4>;

// r, g, b in 0..1; the frame clears to it with alpha 1.
extern RgbColour ClearColor;

void SetClearColor(float r, float g, float b);
// The view is ignored: one clear colour serves every view.
void SetClearColorForView(std::int32_t view, const float rgb[3]);
void SetClearColorRGB(std::uint32_t rgb);

// 0xRRGGBB, each byte / 255.
[[nodiscard]] RgbColour ColorFromRGB(std::uint32_t rgb);
// Colour bytes as ColorFromRGB; alpha from the top byte masked by alphaMask,
// inverted (a top byte of 0 and a mask of t give (255 - t) / 255).
[[nodiscard]] RgbaColour ColorFromARGB(std::uint32_t colour, std::uint32_t alphaMask);

} // namespace cvn
