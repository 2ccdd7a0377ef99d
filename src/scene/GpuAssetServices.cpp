/*
 * Forwards the game's texture and model requests to the two managers found through their static
 * accessors, and loads a whole asset folder synchronously. Textures() and Models() raise
 * std::runtime_error when a manager is absent, so every prepare, download and update fails loudly.
 * The release functions check the accessor themselves and do nothing without a manager.
 * LoadObjectLoader reads the loader's upload bits first, uploads only the halves not yet marked,
 * and marks each one after its own upload.
 */
#include "scene/GpuAssetServices.h"

#include "scene/ModelManager.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureManager.h"

#include <stdexcept>

namespace cvn {
namespace {

// Callers dereference the result, so a missing manager raises here instead of returning null.
TextureManager& Textures()
{
    TextureManager* manager = TextureManager::Get();
    if (manager == nullptr) {
        throw std::runtime_error("There is no texture manager");
    }
    return *manager;
}

ModelManager& Models()
{
    ModelManager* manager = ModelManager::Get();
    if (manager == nullptr) {
        throw std::runtime_error("There is no model manager");
    }
    return *manager;
}

} // namespace

void PrepareLoaderTextures(std::int32_t loaderIndex, std::size_t count)
{
    Textures().Prepare(loaderIndex, count);
}

const std::vector<vk::DescriptorImageInfo>& GetLoaderImageInfos(std::int32_t loaderIndex)
{
    return Textures().GetImageInfos(loaderIndex);
}

VkeTexture* DownloadLoadedTexture(const TextureEntry& entry)
{
    return Textures().DownloadTexture(entry);
}

VkeTexture* GetGpuTexture(ObjectHandle handle)
{
    // The handle selects the loader, and its index within that loader selects the loaded texture
    // entry, which the manager then downloads.
    return DownloadLoadedTexture(
        GetObjectLoader(handle)->GetTextureLoader().GetLoadedTexture(GetHandleIndex(handle)));
}

void ReleaseTexture(ObjectHandle handle)
{
    // This goes straight to the accessor rather than through Textures(), so a release that comes
    // after the manager is gone is skipped instead of raising.
    if (TextureManager* manager = TextureManager::Get()) {
        manager->ReleaseTexture(handle);
    }
}

void ReleaseLoaderTextures(std::int32_t loaderIndex)
{
    if (TextureManager* manager = TextureManager::Get()) {
        manager->ReleaseSlot(loaderIndex);
    }
}

void PrepareLoaderModels(std::int32_t loaderIndex, std::size_t count)
{
    Models().Prepare(loaderIndex, count);
}

ObjectModel* DownloadObjectModel(const LoadedObject& object)
{
    return Models().DownloadModel(object);
}

void UpdateObjectModel(LoadedObject* object)
{
    if (object != nullptr) {
        Models().UpdateModel(*object);
    }
}

void ReleaseLoaderModels(std::int32_t loaderIndex)
{
    if (ModelManager* manager = ModelManager::Get()) {
        manager->ReleaseModels(loaderIndex);
    }
}

ObjectModel* GetObjectModel(ObjectHandle handle)
{
    return DownloadObjectModel(GetObjectLoader(handle)->GetObject(GetHandleIndex(handle)));
}

// The managers size the loader's slot themselves.
void DownloadTextures(ObjectLoader& loader)
{
    Textures().DownloadTextures(loader);
}

void DownloadModels(ObjectLoader& loader)
{
    Models().DownloadModels(loader);
}

std::int32_t LoadObjectLoader(std::string_view folderName)
{
    // The folder's registered loader is reused, or a new one is registered; every path below
    // returns its index.
    const std::shared_ptr<ObjectLoader> loader = GetOrCreateObjectLoader(folderName);
    const std::int32_t index = loader->GetIndex();
    // Uploading a loaded folder again would replace live textures with its
    // freed texels.
    const std::uint32_t uploaded = GetObjectLoaderUploads(index);
    // Only the full pair of bits returns early. A folder with just one half marked, for example
    // from a load result without kLoadModels, still reads its directory and objects below.
    if (uploaded == (kLoaderTexturesUploaded | kLoaderModelsUploaded)) {
        return index;
    }
    loader->LoadDirectory();
    loader->LoadAllObjects();
    if ((uploaded & kLoaderTexturesUploaded) == 0) {
        loader->GetTextureLoader().DecodeAll();
    }
    if ((uploaded & kLoaderModelsUploaded) == 0) {
        // Each half is marked right after its own upload. If the texture upload raises, the models
        // stay marked and a later call uploads only the textures.
        DownloadModels(*loader);
        MarkObjectLoaderUploaded(index, kLoaderModelsUploaded);
    }
    if ((uploaded & kLoaderTexturesUploaded) == 0) {
        DownloadTextures(*loader);
        MarkObjectLoaderUploaded(index, kLoaderTexturesUploaded);
    }
    return index;
}

} // namespace cvn
