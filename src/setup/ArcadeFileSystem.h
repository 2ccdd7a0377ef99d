#pragma once
// The arcade drive's own file system, mounted read-only over a drive image.
// The mount reads the home block (block 0, or block 1 when block 0 is all
// zero), the header and contents of index.sys, and walks the directory tree
// from the root (index entry 2) into a table of every plain file by its path.
// Files are read and extracted extent by extent; an extracted file is its
// whole extents, so its length is a multiple of 512 and may exceed its size.
//
// The drive is untrusted: every index entry, name, extent and size is checked
// before use, the walk refuses a directory inside itself and bounds its depth
// and the bytes of directory contents it reads, and each failure throws
// std::runtime_error (or the drive image's own exception) instead.

#include "setup/ArcadeDriveFormat.h"
#include "setup/DriveImage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvn {

struct FileEntry
{
    uint32_t indexEntry = 0;
    uint32_t size = 0;
    // The names from the root joined by "/", e.g. "TRACKS/TRACK1/objects.rom".
    std::string path;
    std::string name;
    // The header's leading extents, up to the first whose start is 0.
    std::vector<Extent> extents;
};

class ArcadeFileSystem
{
public:
    // Takes the image and mounts; any failure releases the image and throws.
    explicit ArcadeFileSystem(std::unique_ptr<DriveImage> image);
    ArcadeFileSystem(const ArcadeFileSystem&) = delete;
    ArcadeFileSystem& operator=(const ArcadeFileSystem&) = delete;

    // Block 0 or 1, whichever held the home block.
    uint32_t HomeBlockNumber() const { return homeBlockNumber_; }
    size_t IndexEntryCount() const { return index_.size(); }

    std::vector<uint8_t> ReadBlock(uint32_t block);
    // The header at the entry's block; throws unless it carries a header magic.
    FileHeader ReadHeader(const IndexEntry& entry);
    std::vector<uint8_t> ReadBytes(uint64_t offset, uint64_t length);
    std::vector<uint8_t> ReadExtent(uint32_t start, uint32_t count);
    // The contents: the non-empty extents joined, cut or zero-filled to the
    // header's size.
    std::vector<uint8_t> ReadFile(const FileHeader& header);

    // Exact, case-sensitive lookup; a missing path throws
    // std::filesystem::filesystem_error "File not found: <path>".
    const FileEntry& Find(std::string_view path) const;
    // Writes the entry's extents, whole, to a new file at `target` until at
    // least its size is written; extents too short for the size throw before
    // the file is created.
    void ExtractEntry(const FileEntry& entry, const std::filesystem::path& target);
    void ExtractFile(std::string_view path, const std::filesystem::path& target);

private:
    struct Walk;

    FileHeader ReadHeaderAt(uint32_t block);
    void ReadHomeBlock();
    void ReadIndex();
    void WalkDirectory(Walk& walk, uint32_t entry, const FileHeader& header,
                       const std::string& path);
    void CheckExtent(const Extent& extent) const;
    void ReadInto(std::span<uint8_t> target, uint64_t offset);

    std::unique_ptr<DriveImage> image_;
    uint64_t imageSize_ = 0;
    uint32_t homeBlockNumber_ = 0;
    HomeBlock home_;
    FileHeader indexHeader_;
    std::vector<IndexEntry> index_;
    std::unordered_map<std::string, FileEntry> files_;
};

} // namespace cvn
