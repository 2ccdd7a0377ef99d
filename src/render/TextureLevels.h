#pragma once
// The mip levels of a decoded game texture as the GPU takes them: whether an
// entry can become an image at all, the copy regions of its levels, and the
// stand-in uploaded instead of an entry that cannot. The readers halve both
// sides of every level, so a non-square texture's smallest levels can have a
// side of 0; those levels are left out (the texture keeps the levels before
// them). An entry without a usable first level is drawn as the missing texture.

#include "assets/TextureEntry.h"
#include "render/ImageDecoding.h"

#include <vulkan/vulkan.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvn {

inline constexpr uint32_t kRgba8TexelBytes = 4;

// The levels the GPU image gets: those before the first level with a side of 0.
std::span<const TextureLevel> UsableLevels(const TextureEntry& entry);

// Why the entry cannot be uploaded, or nothing when it can: at least one usable
// level, no more than its size allows, each level half the one before (at least
// 1), with width × height × 4 bytes, and no side above maxDimension.
std::optional<std::string> FindTextureEntryFault(const TextureEntry& entry, uint32_t maxDimension);

// The bytes of the usable levels back to back.
vk::DeviceSize LevelBytes(const TextureEntry& entry);
// One region per usable level, in level order, each starting where the one before ends.
std::vector<vk::BufferImageCopy> MakeCopyRegions(const TextureEntry& entry);

// The embedded missing-texture picture as a one-level entry, decoded once.
const TextureEntry& GetMissingTextureEntry();

// A decoded picture's rows, tightly packed, top row first.
std::vector<uint8_t> PackPictureRows(const DecodedImage& picture);

} // namespace cvn
