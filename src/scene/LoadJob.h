#pragma once
// What the load worker is asked for and what it hands back: a job names asset
// folders and what to do with them; its result holds, per folder, the
// unregistered loader and the uploaded textures and models, which the main
// thread installs. A job that failed (a damaged folder, a failed upload) keeps
// its result with the failure and no assets; the game treats it like a folder
// that could not be loaded.

#include "assets/ObjectLoader.h"
#include "render/VkeTexture.h"
#include "scene/ObjectModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvn {

// LoadJobFlags bits.
inline constexpr std::int32_t kLoadTextures = 1;    // decode and upload every texture
inline constexpr std::int32_t kLoadModels = 2;      // read every object, upload drawable ones
inline constexpr std::int32_t kLoadKeepTexels = 4;  // keep the decoded texels after the upload
inline constexpr std::int32_t kLoadSizeStaging = 8; // reserve the staging list up front
using LoadJobFlags = std::int32_t;

struct LoadJob
{
    std::int32_t id = 0;
    LoadJobFlags flags = 0;
    std::vector<std::string> folders;
};

// One loaded folder. Destroyed textures first, then models, then the loader.
struct LoadedAsset
{
    LoadedAsset() = default;
    LoadedAsset(LoadedAsset&&) = default;
    LoadedAsset& operator=(LoadedAsset&&) = default;
    ~LoadedAsset();

    std::unique_ptr<ObjectLoader> loader;
    // One per object with kLoadModels (null where not drawable); else empty.
    std::vector<std::unique_ptr<ObjectModel>> models;
    // One per texture with kLoadTextures, each complete; else empty.
    std::vector<std::unique_ptr<VkeTexture>> textures;
};

struct LoadResult
{
    std::int32_t id = 0;
    LoadJobFlags flags = 0;
    std::vector<LoadedAsset> assets;
    // Set when the job raised; the assets are then empty.
    bool failed = false;
    std::string error;
    // Staging buffers the job made; every one was freed when it ended.
    std::uint64_t stagingBuffers = 0;

    [[nodiscard]] std::uint64_t TextureCount() const;
    [[nodiscard]] std::uint64_t ObjectCount() const;
    // Staging buffers the job makes: 0 without kLoadSizeStaging.
    [[nodiscard]] std::uint64_t StagingCount(LoadJobFlags jobFlags) const;
};

// Registers each asset's loader at the next index and installs its models
// (when the job loaded them) and textures under it, in the result's order;
// returns the loader indices. A failed result installs nothing and returns none.
std::vector<std::int32_t> InstallLoadResult(LoadResult& result);

} // namespace cvn
