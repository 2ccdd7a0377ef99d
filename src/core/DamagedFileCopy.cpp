/*
 * Builds numbered ".bad" names beside a file and renames the file onto the first name that nothing
 * occupies. When it cannot, it returns an empty path and explains why in a string.
 */
#include "core/DamagedFileCopy.h"

#include <fmt/format.h>

#include <system_error>

namespace cvn {

std::filesystem::path DamagedFileCopyPath(const std::filesystem::path& file, int number)
{
    // Only the last extension is split off, so settings.old.toml gives settings.old.bad.toml.
    const std::string stem = file.stem().string() + ".bad";
    const std::string numbered = number == 0 ? stem : fmt::format("{}.{}", stem, number);
    return file.parent_path() / (numbered + file.extension().string());
}

std::filesystem::path MoveDamagedFileAside(const std::filesystem::path& file, std::string& fault)
{
    for (int number = 0; number < kMaxDamagedFileCopies; ++number) {
        const std::filesystem::path copy = DamagedFileCopyPath(file, number);
        std::error_code error;
        // Anything already there, a file or a folder, is someone's and stays.
        const bool taken = std::filesystem::exists(std::filesystem::symlink_status(copy, error));
        // A name that does not exist is free, not an error. Any other failure to look ends the
        // search with no copy made.
        if (error && error != std::errc::no_such_file_or_directory) {
            fault = fmt::format("\"{}\" cannot be checked: {}", copy.string(), error.message());
            return {};
        }
        if (taken) {
            continue;
        }
        std::filesystem::rename(file, copy, error);
        if (error) {
            fault =
                fmt::format("it could not be moved to \"{}\": {}", copy.string(), error.message());
            return {};
        }
        return copy;
    }
    fault =
        fmt::format("all {} names for damaged copies beside it are taken", kMaxDamagedFileCopies);
    return {};
}

} // namespace cvn
