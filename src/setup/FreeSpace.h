#pragma once
// Room on the disk for an installation: how much a list of files needs while
// it replaces the files at their targets one after another, and how much the
// target's file system has free.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cvn {

struct FolderSpace
{
    std::uint64_t freeBytes = 0;  // what an unprivileged writer may still use
    std::uint64_t blockBytes = 1; // the unit a file's size takes up in
};

// The file system of `folder`, or of its nearest existing parent when it
// does not exist yet. Throws std::system_error naming the folder.
[[nodiscard]] FolderSpace ReadFolderSpace(const std::filesystem::path& folder);

struct ReplacedBytes
{
    std::uint64_t bytes = 0;      // the new file
    std::filesystem::path target; // what it replaces, if anything is there
};

// The most free space the writes take at any moment, in order: each new file
// exists beside the one it replaces until it takes its name, and only then is
// the old one's space given back (none while another hard link holds it). A
// write with no target is a folder made: it is never given back.
[[nodiscard]] std::uint64_t PeakBytesNeeded(std::span<const ReplacedBytes> writes,
                                            std::uint64_t blockBytes);

// What a folder made new takes on the disk once it holds entries of these
// names: a block at the least, more when its entries outgrow one.
[[nodiscard]] std::uint64_t NewFolderBytes(std::span<const std::string> names,
                                           std::uint64_t blockBytes);

// "512.0 KiB", "291.4 MiB", "1.25 GiB".
[[nodiscard]] std::string FormatSize(std::uint64_t bytes);

} // namespace cvn
