#include "setup/FreeSpace.h"

#include "core/FileCalls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
// stat's st_blocks counts these, whatever the file system's block.
constexpr std::uint64_t kStatBlockBytes = 512;
// A folder's entries as the common Linux file systems store them: a record of
// a fixed head and the name in 4-byte steps, "." and ".." first, and a
// checksum tail in each block. Once the entries outgrow a block the folder
// gains an index block, and its leaf blocks may be split half full.
constexpr std::uint64_t kEntryHeadBytes = 8;
constexpr std::uint64_t kEntryNameStep = 4;
constexpr std::uint64_t kDotEntriesBytes = 2 * (kEntryHeadBytes + kEntryNameStep);
constexpr std::uint64_t kFolderBlockTailBytes = 12;
constexpr std::uint64_t kIndexBlocks = 1;
constexpr std::uint64_t kSplitLeafShare = 2;

std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t unit)
{
    return bytes / unit * unit + (bytes % unit != 0 ? unit : 0);
}

// The space a regular file at `path` gives back once it is replaced: none
// while another hard link keeps it.
std::uint64_t AllocatedBytes(const fs::path& path)
{
    struct stat info
    {
    };
    if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink > 1) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_blocks) * kStatBlockBytes;
}

} // namespace

FolderSpace ReadFolderSpace(const fs::path& folder)
{
    fs::path existing = folder;
    std::error_code error;
    while (!fs::exists(existing, error) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    if (existing.empty()) {
        existing = ".";
    }
    struct statvfs info
    {
    };
    if (CurrentFileCalls().statvfs(existing.c_str(), &info) != 0) {
        throw std::system_error(
            errno, std::generic_category(),
            fmt::format("Cannot read the free space of \"{}\"", existing.string()));
    }
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    return {static_cast<std::uint64_t>(info.f_bavail) * unit, std::max<std::uint64_t>(unit, 1)};
}

std::uint64_t PeakBytesNeeded(std::span<const ReplacedBytes> writes, std::uint64_t blockBytes)
{
    // Signed: replacing larger files gives back more than it takes.
    std::int64_t taken = 0;
    std::int64_t peak = 0;
    for (const ReplacedBytes& write : writes) {
        const auto bytes = static_cast<std::int64_t>(RoundUp(write.bytes, blockBytes));
        peak = std::max(peak, taken + bytes);
        taken += bytes - static_cast<std::int64_t>(AllocatedBytes(write.target));
    }
    return static_cast<std::uint64_t>(peak);
}

std::uint64_t NewFolderBytes(std::span<const std::string> names, std::uint64_t blockBytes)
{
    std::uint64_t entryBytes = kDotEntriesBytes;
    for (const std::string& name : names) {
        entryBytes += kEntryHeadBytes + RoundUp(name.size(), kEntryNameStep);
    }
    const std::uint64_t usable =
        blockBytes > 2 * kFolderBlockTailBytes ? blockBytes - kFolderBlockTailBytes : blockBytes;
    if (entryBytes <= usable) {
        return blockBytes;
    }
    const std::uint64_t leaves = RoundUp(entryBytes * kSplitLeafShare, usable) / usable;
    return (kIndexBlocks + leaves) * blockBytes;
}

std::string FormatSize(std::uint64_t bytes)
{
    const auto in = [bytes](std::uint64_t unit) {
        return static_cast<double>(bytes) / static_cast<double>(unit);
    };
    if (bytes >= kGiB) {
        return fmt::format("{:.2f} GiB", in(kGiB));
    }
    if (bytes >= kMiB) {
        return fmt::format("{:.1f} MiB", in(kMiB));
    }
    return fmt::format("{:.1f} KiB", in(kKiB));
}

} // namespace cvn
