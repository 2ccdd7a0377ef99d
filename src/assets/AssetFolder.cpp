/*
 * Gives the file readers one place to reach the assets path, without passing the object around.
 * The constructor publishes the object through a file-scope pointer and the destructor clears it.
 * Every path is resolved against the Config's assets_path at call time. Check tests the drone
 * folders and caches the result for DronesPresent.
 */
#include "assets/AssetFolder.h"

#include "assets/AssetFileNames.h"
#include "assets/AssetPaths.h"
#include "core/Config.h"

namespace cvn {
namespace {

AssetFolder* gAssetFolder = nullptr;

} // namespace

AssetFolder::AssetFolder(Config* config) : config_(config)
{
    gAssetFolder = this;
}

AssetFolder::~AssetFolder()
{
    gAssetFolder = nullptr;
}

AssetFolder* AssetFolder::Get()
{
    return gAssetFolder;
}

std::filesystem::path AssetFolder::GetPath(const std::filesystem::path& relativePath) const
{
    return config_->assets_path / relativePath;
}

bool AssetFolder::Exists(const std::filesystem::path& relativePath) const
{
    return std::filesystem::exists(GetPath(relativePath));
}

std::ifstream& AssetFolder::OpenFile(std::ifstream& stream,
                                     const std::filesystem::path& relativePath,
                                     std::ios_base::openmode mode) const
{
    // POSIX opens never lock, so other processes may read and write meanwhile.
    stream.open(GetPath(relativePath), mode | std::ios_base::in);
    return stream;
}

void AssetFolder::Check()
{
    // The flag is cleared first, so returning at the first drone folder that lacks either file
    // leaves it false.
    drones_present_ = false;
    for (std::uint32_t drone = 0; drone < kDroneFolderCount; ++drone) {
        const std::filesystem::path folder = GetDronePath(drone);
        if (!Exists(folder / kObjectsFileName) || !Exists(folder / kTexturesFileName)) {
            return;
        }
    }
    drones_present_ = true;
}

} // namespace cvn
