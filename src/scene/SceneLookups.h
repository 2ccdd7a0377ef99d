#pragma once
// The game's lookups of objects and textures by name across the registered
// loaders (in registry order), and of what a handle names. Names are byte
// strings compared exactly. Main thread only.

#include "assets/ObjectHandle.h"
#include "assets/TextureEntry.h"
#include "assets/TextureInfo.h"

#include <cstdint>
#include <string_view>

namespace cvn {

// The name the arcade's empty object name stands for.
inline constexpr std::string_view kNullObjectName = "AAANULLOBJ";

// The first object of that name, read on first use; 0 when no loader has it.
[[nodiscard]] ObjectHandle FindObject(std::string_view name);
// Searches loaders first..last (registered, else std::runtime_error) and then,
// unless mode is 2, every loader; the object found is read on first use. Raises
// std::runtime_error when the name is still missing.
[[nodiscard]] ObjectHandle FindObjectInLoaders(std::string_view name, std::int32_t first,
                                               std::int32_t last, std::int32_t mode);
// The first texture of that name, decoded on first use; null when no loader
// has it. Its handle, or 0, goes to *handle when given.
const TextureEntry* FindTexture(std::string_view name, ObjectHandle* handle = nullptr);

// What a handle names; an unregistered loader index raises std::runtime_error.
[[nodiscard]] float GetObjectRadius(ObjectHandle handle);
// Decoded on first use.
const TextureEntry& GetLoadedTexture(ObjectHandle handle);
[[nodiscard]] const TextureInfo& GetTextureInfo(ObjectHandle handle);

} // namespace cvn
