#pragma once
// The one place through which the game's file readers open or test the files
// under the configured assets path. The path is read from the Config on every
// call. It also records once whether the optional drone car folders are all there.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>

namespace cvn {

class Config;

inline constexpr std::uint32_t kDroneFolderCount = 8;

class AssetFolder
{
public:
    // Publishes this object through Get until it is destroyed.
    explicit AssetFolder(Config* config);
    ~AssetFolder();
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    // Null before the Application built its folder and after it destroyed it.
    static AssetFolder* Get();

    // assets path / relative path.
    std::filesystem::path GetPath(const std::filesystem::path& relativePath) const;

    // A missing file answers false; any other file-system failure raises
    // std::filesystem::filesystem_error.
    bool Exists(const std::filesystem::path& relativePath) const;

    // Opens the file for input with the given mode. A file that cannot be opened
    // leaves the stream failed; nothing is raised here, each caller decides.
    std::ifstream& OpenFile(std::ifstream& stream, const std::filesystem::path& relativePath,
                            std::ios_base::openmode mode) const;

    // Sets the drones flag: true when every drone folder holds both asset files.
    void Check();
    bool DronesPresent() const { return drones_present_; }

private:
    Config* config_;
    bool drones_present_ = false;
};

} // namespace cvn
