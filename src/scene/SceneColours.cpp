/*
 * Holds the one clear colour and turns the game's packed colour words into floats, each byte
 * scaled to 0..1.
 */
#include "scene/SceneColours.h"

namespace cvn {

RgbColour ClearColor{};

namespace {

// 1/255, so byte 255 becomes 1.0.
constexpr float kByteToUnit = 0.003921569f;
constexpr std::uint32_t kByteMask = 0xFF;

float Byte(std::uint32_t word, unsigned shift)
{
    return static_cast<float>((word >> shift) & kByteMask) * kByteToUnit;
}

} // namespace

void SetClearColor(float r, float g, float b)
{
    ClearColor = {r, g, b};
}

void SetClearColorForView(std::int32_t /*view*/, const float rgb[3])
{
    SetClearColor(rgb[0], rgb[1], rgb[2]);
}

void SetClearColorRGB(std::uint32_t rgb)
{
    ClearColor = ColorFromRGB(rgb);
}

RgbColour ColorFromRGB(std::uint32_t rgb)
{
    return {Byte(rgb, 16), Byte(rgb, 8), Byte(rgb, 0)};
}

RgbaColour ColorFromARGB(std::uint32_t colour, std::uint32_t alphaMask)
{
    const RgbColour c = ColorFromRGB(colour);
    const std::uint32_t top = (colour >> 24) & kByteMask;
    // 255 - top, masked, then XOR 255: a top byte of 0x80 and mask 0xFF give 0x80, so 128/255; a
    // top byte of 0xFF always gives alpha 1.
    const std::uint32_t alpha = ((alphaMask & (kByteMask - top)) ^ kByteMask) & kByteMask;
    return {c[0], c[1], c[2], static_cast<float>(alpha) * kByteToUnit};
}

} // namespace cvn
