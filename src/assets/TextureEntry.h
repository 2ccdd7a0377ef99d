#pragma once
// A decoded texture of a loader: its description and its mip levels as 8-bit
// RGBA, largest first. The texels may be freed after the GPU upload; the
// levels' sizes stay.

#include "assets/ObjectHandle.h"
#include "assets/ObjectsRomFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

inline constexpr std::uint8_t kNotDecoded = 0xFF;

struct TextureLevel
{
    // width × height × 4 bytes (R, G, B, A) in file order; empty once freed.
    std::vector<std::uint8_t> texels;
    std::int32_t lod = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct TextureEntry
{
    ObjectHandle handle = kNoObjectHandle;
    // The owning loader's folder name, for messages; the entry must not
    // outlive its loader.
    const std::string* owner_folder = nullptr;
    std::string name;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t small_lod = 0;
    std::uint8_t large_lod = 0;
    std::uint8_t format = kNotDecoded;
    std::uint8_t aspect = kNotDecoded;
    std::uint8_t size_flags = 0;
    std::int32_t texture_flags = 0;
    std::uint32_t chroma_key = 0;
    std::array<std::uint8_t, kNccTableSize> ncc{};
    float s_scale = 0.0f;
    float t_scale = 0.0f;
    std::vector<TextureLevel> levels;
};

} // namespace cvn
