#pragma once
// What the loader knows of one texture before decoding it: size, format, level
// range, where its texels start in textures.rom, and the aspect class with the
// scales that turn the object files' texel coordinates (256 along the longer
// side) into 0..1.
// Kept from the arcade: the chroma key of format 1 is stored with red and blue
// exchanged, and mip sizes halve the row bytes, not the width, so odd 16-bit
// widths keep the arcade's level sizes.

#include "assets/ObjectHandle.h"
#include "assets/ObjectsRomFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

// Formats up to this code have 8-bit texels, those above it 16-bit ones.
inline constexpr std::uint8_t kLastEightBitFormat = 7;
// Aspect codes run 0..6; 3 is square.
inline constexpr std::uint8_t kSquareAspect = 3;

// One mip level as stored in textures.rom.
struct MipLevel
{
    std::int32_t lod = 0;
    // Wider than the file's 32-bit offset so that a far offset cannot wrap.
    std::int64_t offset = 0;
    std::uint64_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct AspectScales
{
    std::uint8_t aspect = kSquareAspect;
    float s_scale = 0.0f;
    float t_scale = 0.0f;
};

// Raises std::invalid_argument "incompatible width and height for determining
// aspect ratio" unless the sides are equal or in the ratio 2, 4 or 8 (either
// way round); one side of 0 is refused the same way, while 0 x 0 (an empty
// placeholder) is square like any equal sides.
AspectScales GetAspectScales(std::uint16_t width, std::uint16_t height);

std::uint32_t TexelBytes(std::uint8_t format);

struct TextureInfo
{
    TextureInfo(ObjectHandle handle, std::string name, const TextureNameRecord& nameRecord,
                const TextureRecord& record);

    // Largest level first; none for an empty texture. Raises
    // std::length_error "vector too long" when the large LOD lies below the
    // small LOD minus one.
    std::vector<MipLevel> MipLevels() const;
    // A 0 x 0 placeholder: decoded without levels (and any LODs), and drawn as
    // the missing texture.
    bool IsEmpty() const { return width == 0 && height == 0; }

    ObjectHandle handle;
    std::string name;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t small_lod;
    std::uint8_t large_lod;
    std::uint8_t format;
    std::uint8_t size_flags;
    std::int32_t data_offset;
    std::int32_t texture_flags;
    std::uint32_t chroma_key;
    std::array<std::uint8_t, kNccTableSize> ncc;
    std::uint8_t aspect;
    float s_scale;
    float t_scale;
};

} // namespace cvn
