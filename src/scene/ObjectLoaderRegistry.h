#pragma once
// The process-wide table of the asset folders in use. A loader's position is
// its loader index: the low half of every handle it gives out and the slot of
// its GPU textures and models in the managers. The game keeps a pinned prefix
// of loaders for its whole run and trims what was registered after it when it
// sets up a new scene. Name searches visit the loaders from index 0 up, so a
// name in several folders is found in the one registered first.
//
// Main thread only; no lock.

#include "assets/ObjectHandle.h"
#include "assets/ObjectLoader.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace cvn {

// Search modes of the name searches across all loaders.
inline constexpr std::int32_t kFindQuiet = 0; // null or 0, nothing logged
inline constexpr std::int32_t kFindWarn = 1;  // a warning line, then null
inline constexpr std::int32_t kFindThrow = 2; // an error line and std::runtime_error

// What of a registered loader is on the GPU, so that a second synchronous
// load of its folder uploads nothing over textures and models in use.
inline constexpr std::uint32_t kLoaderTexturesUploaded = 1;
inline constexpr std::uint32_t kLoaderModelsUploaded = 2;

[[nodiscard]] std::int32_t ObjectLoaderCount();
// The loaders registered so far survive later trims; returns their count.
std::int32_t SaveObjectLoaderCount();

// The loader registered under the folder name, or a new one, registered at the
// next index before it has read anything: it stays registered when the
// caller's directory read fails. Raises std::runtime_error naming the folder
// when MaxLoaderSlots loaders are registered already.
std::shared_ptr<ObjectLoader> GetOrCreateObjectLoader(std::string_view folderName);
[[nodiscard]] std::shared_ptr<ObjectLoader> MakeObjectLoader(std::int32_t loaderIndex,
                                                             std::string_view folderName);
// Registers a loader made by a load job at the next index and renumbers its
// handles; returns the index. A folder name registered already keeps pointing
// at the older loader. The same limit as GetOrCreateObjectLoader.
std::int32_t AddObjectLoader(std::unique_ptr<ObjectLoader> loader);
// Takes the low 32 bits of a handle, or a bare loader index. Raises
// std::runtime_error "Unable to determine object loader by index {:d}" for an
// index that is not registered.
[[nodiscard]] std::shared_ptr<ObjectLoader> GetObjectLoader(ObjectHandle handleOrIndex);

// The entry of the first loader that holds the name; by mode when none does.
const ObjectEntry* FindObjectEntry(std::string_view name, std::int32_t mode);
// The first loader's object of that name, loaded; std::runtime_error when none has it.
LoadedObject& GetObjectAnywhere(std::string_view name);
// The first loader's texture of that name, decoded; by mode when none has it.
TextureEntry* FindLoadedTexture(std::string_view name, std::int32_t mode);

// Unloads every loader registered after the saved count, newest first, and
// releases their GPU models and textures into the current deletion queue.
void TrimObjectLoaders();
// Unloads every loader the same way and forgets the saved count.
void ClearObjectLoaders();

void MarkObjectLoaderUploaded(std::int32_t loaderIndex, std::uint32_t parts);
[[nodiscard]] std::uint32_t GetObjectLoaderUploads(std::int32_t loaderIndex);

} // namespace cvn
