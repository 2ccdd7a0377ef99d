#pragma once
// The game's way to the GPU textures and models of the registered loaders:
// thin forwarders to the texture and model managers, reached through their
// accessors, and the synchronous load of a whole asset folder. Releases do
// nothing once the managers are gone (process shut-down); the other
// operations raise std::runtime_error without them. Main thread only.

#include "assets/ObjectHandle.h"
#include "assets/ObjectLoader.h"
#include "render/VkeTexture.h"
#include "scene/ObjectModel.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvn {

void PrepareLoaderTextures(std::int32_t loaderIndex, std::size_t count);
// One descriptor image info per texture index of the loader; zero where a
// texture is not on the GPU.
[[nodiscard]] const std::vector<vk::DescriptorImageInfo>&
GetLoaderImageInfos(std::int32_t loaderIndex);
VkeTexture* DownloadLoadedTexture(const TextureEntry& entry);
// The texture of the handle, decoded and uploaded on first use.
VkeTexture* GetGpuTexture(ObjectHandle handle);
void ReleaseTexture(ObjectHandle handle);
void ReleaseLoaderTextures(std::int32_t loaderIndex);

void PrepareLoaderModels(std::int32_t loaderIndex, std::size_t count);
ObjectModel* DownloadObjectModel(const LoadedObject& object);
// After the game changed the object's face textures; null does nothing.
void UpdateObjectModel(LoadedObject* object);
void ReleaseLoaderModels(std::int32_t loaderIndex);
// The model of the handle: the object is read and its model built on first
// use. Null for an object without vertices.
ObjectModel* GetObjectModel(ObjectHandle handle);

// Every texture of a registered loader, decoded, in one upload (the loader's
// texels are freed afterwards); every model of its loaded objects.
void DownloadTextures(ObjectLoader& loader);
void DownloadModels(ObjectLoader& loader);

// Loads an asset folder synchronously (directory, objects, textures, models,
// GPU uploads) and returns its loader index. A folder whose registered loader
// is on the GPU already uploads nothing again.
std::int32_t LoadObjectLoader(std::string_view folderName);

} // namespace cvn
