/*
 * Tracks one current Config through a file-level pointer that each constructor sets and each
 * destructor clears.
 */
#include "app/Config.h"

#include "app/UserFolders.h"

namespace cvn {
namespace {

// Points at the most recently constructed Config. Destroying any Config sets it back to null.
Config* gConfigInstance = nullptr;

} // namespace

// The default constructor uses the standard path in the user folder.
Config::Config() : Config(GetFilePath()) {}

Config::Config(std::filesystem::path filePath) : file_path(std::move(filePath))
{
    gConfigInstance = this;
}

Config::~Config()
{
    gConfigInstance = nullptr;
}

std::filesystem::path Config::GetFilePath()
{
    return GetUserFolder() / "corvane.toml";
}

Config* Config::Get()
{
    return gConfigInstance;
}

} // namespace cvn
