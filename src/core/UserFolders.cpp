#include "core/UserFolders.h"

#include "platform/UserDataHome.h"

namespace cvn {
namespace {

// Relative to the per-user data home; with no home known they resolve against
// the working folder.
const std::filesystem::path kUserFolderRelative = "Corvane/";
const std::filesystem::path kDataFolderRelative = kUserFolderRelative / "Data/";
const std::filesystem::path kLogsFolderRelative = kUserFolderRelative / "Logs/";

std::filesystem::path& HomeCache()
{
    static std::filesystem::path home;
    return home;
}

std::filesystem::path& UserCache()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path& DataCache()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path& LogsCache()
{
    static std::filesystem::path folder;
    return folder;
}

const std::filesystem::path& ComputeFolder(std::filesystem::path& cache,
                                           const std::filesystem::path& relative, bool create)
{
    if (!cache.empty()) {
        return cache;
    }
    GetHomeFolder();
    cache = HomeCache() / relative;
    // Tested without the trailing separator, so that a file in the folder's place
    // counts as existing (callers then find it is no folder) instead of failing
    // the creation.
    if (create && !std::filesystem::exists(cache.parent_path())) {
        std::filesystem::create_directories(cache);
    }
    return cache;
}

} // namespace

void GetHomeFolder()
{
    if (HomeCache().empty()) {
        HomeCache() = ReadUserDataHome();
    }
}

const std::filesystem::path& GetUserFolder()
{
    return ComputeFolder(UserCache(), kUserFolderRelative, true);
}

const std::filesystem::path& GetDataFolder()
{
    return ComputeFolder(DataCache(), kDataFolderRelative, false);
}

const std::filesystem::path& GetLogsFolder()
{
    return ComputeFolder(LogsCache(), kLogsFolderRelative, true);
}

void ResetUserFolders()
{
    HomeCache().clear();
    UserCache().clear();
    DataCache().clear();
    LogsCache().clear();
}

} // namespace cvn
