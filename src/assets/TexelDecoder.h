#pragma once
// Decodes the arcade's texels into 8-bit RGBA (R, G, B, A per texel, in file
// order). 16-bit texels are big-endian.
// Kept from the arcade: the 5- and 6-bit channels widen with its own rounding
// (the offset is added before a single-precision round, halves away from zero,
// then limited to 255; so RGB 5:6:5 green 0 gives 1 and green 21 gives 86), YIQ
// colours come from the texture's packed NCC table, and a texel matching the
// chroma key becomes (0, 0, 0, 0).

#include "assets/ObjectsRomFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cvn {

struct NccColour
{
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
};

// The NCC table unpacked: sixteen luminance values and four I and four Q
// colour offsets of three signed 9-bit components each.
struct NccTable
{
    std::array<std::uint8_t, 16> y{};
    std::array<NccColour, 4> i{};
    std::array<NccColour, 4> q{};
};

NccTable UnpackNccTable(std::span<const std::uint8_t, kNccTableSize> packed);

// Decodes texelCount texels of raw (which must hold texelCount texels) into
// texelCount × 4 bytes. The chroma key's low 24 bits, unless 0xFFFFFF, make the
// YIQ texels of the colour B << 16 | G << 8 | R transparent. A format without a
// decoder raises std::runtime_error "Unsupported texture format: 0x{:02X}".
std::vector<std::uint8_t> DecodeTexels(std::uint8_t format, std::span<const std::uint8_t> raw,
                                       std::size_t texelCount,
                                       std::span<const std::uint8_t, kNccTableSize> ncc,
                                       std::uint32_t chromaKey);

} // namespace cvn
