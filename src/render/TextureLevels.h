#pragma once
// The mip levels of a decoded game texture as the GPU takes them: whether an
// entry can become an image at all, the copy regions of its levels, and the
// stand-in uploaded instead of an entry that cannot. The readers can produce
// entries without levels, or whose smallest levels have a side of 0 (non-square
// textures halved past their shorter side); such an image would be invalid.

#include "render/ImageDecoding.h"
#include "scene/TextureEntry.h"

#include <vulkan/vulkan.hpp>

#include <optional>
#include <string>
#include <vector>

namespace cvn {

inline constexpr uint32_t kRgba8TexelBytes = 4;

// Why the entry cannot be uploaded, or nothing when it can: at least one level,
// no more than its size allows, each level half the one before (at least 1),
// with width × height × 4 bytes, and no side above maxDimension.
std::optional<std::string> FindTextureEntryFault(const TextureEntry& entry, uint32_t maxDimension);

// The bytes of all levels back to back.
vk::DeviceSize LevelBytes(const TextureEntry& entry);
// One region per level, in level order, each starting where the one before ends.
std::vector<vk::BufferImageCopy> MakeCopyRegions(const TextureEntry& entry);

// The embedded missing-texture picture as a one-level entry, decoded once.
const TextureEntry& GetMissingTextureEntry();

// A decoded picture's rows, tightly packed, top row first.
std::vector<uint8_t> PackPictureRows(const DecodedImage& picture);

} // namespace cvn
