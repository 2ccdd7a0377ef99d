/*
 * Counts what a worker's load result holds and installs it on the main thread. The counts sum over
 * each asset's loader. InstallLoadResult moves each loader into the registry and each model list
 * and texture list into the managers under the new index. It then marks what the job uploaded and
 * leaves the result with no assets.
 */
#include "scene/LoadJob.h"

#include "scene/ModelManager.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureManager.h"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace cvn {

LoadedAsset::~LoadedAsset()
{
    // Clears in the order textures, models, then loader, the same order in which implicit member
    // destruction would run.
    textures.clear();
    models.clear();
    loader.reset();
}

std::uint64_t LoadResult::TextureCount() const
{
    std::uint64_t count = 0;
    for (const LoadedAsset& asset : assets) {
        count += static_cast<std::uint64_t>(asset.loader->GetTextureCount());
    }
    return count;
}

std::uint64_t LoadResult::ObjectCount() const
{
    std::uint64_t count = 0;
    for (const LoadedAsset& asset : assets) {
        count += static_cast<std::uint64_t>(asset.loader->GetObjectCount());
    }
    return count;
}

std::uint64_t LoadResult::StagingCount(LoadJobFlags jobFlags) const
{
    if ((jobFlags & kLoadSizeStaging) == 0) {
        return 0;
    }
    std::uint64_t count = 0;
    if ((jobFlags & kLoadTextures) != 0) {
        count += TextureCount();
    }
    if ((jobFlags & kLoadModels) != 0) {
        // Each object counts twice. For example, 3 textures and 5 objects with both flags give 3 +
        // 2 * 5 = 13.
        count += 2 * ObjectCount();
    }
    return count;
}

std::vector<std::int32_t> InstallLoadResult(LoadResult& result)
{
    std::vector<std::int32_t> indices;
    if (result.failed) {
        return indices;
    }
    ModelManager* models = ModelManager::Get();
    TextureManager* textures = TextureManager::Get();
    // Both managers are checked before any loader is registered, so a missing manager raises with
    // nothing installed.
    if (models == nullptr || textures == nullptr) {
        throw std::runtime_error("Load results need the texture and model managers");
    }
    for (LoadedAsset& asset : result.assets) {
        // The models were built before their loader had an index, so each non-null one is told the
        // index it was just given.
        const std::int32_t index = AddObjectLoader(std::move(asset.loader));
        if ((result.flags & kLoadModels) != 0) {
            for (const std::unique_ptr<ObjectModel>& model : asset.models) {
                if (model != nullptr) {
                    model->SetLoaderIndex(index);
                }
            }
            models->SetModels(index, std::move(asset.models));
        }
        // This call runs whatever the flags are. Without kLoadTextures the vector handed over is
        // empty.
        textures->SetTextures(index, std::move(asset.textures));
        // A later synchronous load of the folder uploads nothing over these.
        std::uint32_t uploaded = 0;
        if ((result.flags & kLoadTextures) != 0) {
            uploaded |= kLoaderTexturesUploaded;
        }
        if ((result.flags & kLoadModels) != 0) {
            uploaded |= kLoaderModelsUploaded;
        }
        MarkObjectLoaderUploaded(index, uploaded);
        indices.push_back(index);
    }
    // Only moved-from assets remain, and they are dropped.
    result.assets.clear();
    return indices;
}

} // namespace cvn
