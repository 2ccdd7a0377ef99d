#pragma once
// The arcade drive's own file system, mounted read-only over a drive image.
// The mount reads the home block (block 0, or block 1 when block 0 is all
// zero), the header and contents of index.sys, and walks the directory tree
// from the root (index entry 2) into a table of every plain file by its path.
// Files are read and extracted extent by extent; an extracted file is written
// in whole blocks: its size rounded up to a multiple of 512, or less when its
// extents hold less.
//
// The drive is untrusted: every index entry, extent and size is checked
// before use. Names are taken as the format allows them (empty, holding "/",
// any bytes): they only become keys of the path table, never a path on this
// computer, since extraction writes where its caller says. The walk refuses a
// directory that contains itself; one reached by several routes is read once
// and walked once per route. The walk bounds its depth, the records it walks,
// the directory bytes it walks and the path bytes of the file table. A read
// past the end of the image fails in the image itself before anything is
// allocated for it; a size past the extents reads as zeros (ReadFile holds
// at most 64 MiB). Each failure throws std::runtime_error (or the drive
// image's own exception) instead.

#include "setup/ArcadeDriveFormat.h"
#include "setup/DriveImage.h"

#include <filesystem>
#include <functional>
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

// What an extraction wrote: fewer bytes than the size when the extents end
// first.
struct ExtractedFile
{
    uint64_t written = 0;
    uint32_t size = 0;

    [[nodiscard]] bool IsShort() const { return written < size; }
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
    // As index.sys's size gives it, entries past its extents included.
    size_t IndexEntryCount() const { return indexEntryCount_; }

    std::vector<uint8_t> ReadBlock(uint32_t block);
    // The header at the entry's block; throws unless it carries a header magic.
    FileHeader ReadHeader(const IndexEntry& entry);
    std::vector<uint8_t> ReadBytes(uint64_t offset, uint64_t length);
    std::vector<uint8_t> ReadExtent(uint32_t start, uint32_t count);
    // The contents: the non-empty extents joined, cut or zero-filled to the
    // header's size. A size above 64 MiB throws rather than take the memory.
    std::vector<uint8_t> ReadFile(const FileHeader& header);

    // Exact, case-sensitive lookup; a missing path throws
    // std::filesystem::filesystem_error "File not found: <path>".
    const FileEntry& Find(std::string_view path) const;
    // The same lookup; null for a missing path.
    [[nodiscard]] const FileEntry* Lookup(std::string_view path) const;
    // Writes the entry's extents in order until its size is covered, up to
    // the size rounded up to whole blocks; when they hold fewer bytes the
    // file is written short. The file replaces whatever is at `target` (a
    // link included, never written through) by way of an AtomicFileWriter,
    // flushed to the disk before it takes the name. A failed write throws
    // std::system_error naming the file.
    [[nodiscard]] ExtractedFile ExtractEntry(const FileEntry& entry,
                                             const std::filesystem::path& target);
    [[nodiscard]] ExtractedFile ExtractFile(std::string_view path,
                                            const std::filesystem::path& target);
    // The bytes ExtractEntry writes for the entry; throws as it would for an
    // extent past the end of the image.
    [[nodiscard]] uint64_t ExtractedBytes(const FileEntry& entry);

private:
    struct Walk;
    struct ImageRange;
    using PieceSink = std::function<void(std::span<const uint8_t>)>;

    FileHeader ReadHeaderAt(uint32_t block);
    void ReadHomeBlock();
    void ReadIndex();
    IndexEntry IndexAt(uint32_t entry) const;
    void WalkDirectory(Walk& walk, uint32_t entry, const FileHeader& header,
                       const std::string& path);
    // A directory's contents: read the first time, then kept for the walk.
    const std::vector<uint8_t>& DirectoryContents(Walk& walk, uint32_t entry,
                                                  const FileHeader& header,
                                                  const std::string& path);
    void CountDirectoryBytes(Walk& walk, uint64_t bytes, const std::string& path);
    std::vector<uint8_t> ReadDirectory(Walk& walk, const FileHeader& header,
                                       const std::string& path);
    // What ExtractEntry reads of the image for the entry, in order.
    std::vector<ImageRange> ExtractionRanges(const FileEntry& entry);
    // A range past the end of the image throws the image's own exception.
    void CheckRange(uint64_t offset, uint64_t length);
    // The bytes of the header's non-empty extents, at most its size; the
    // ranges that hold them are checked against the image first.
    uint64_t StoredBytes(const FileHeader& header);
    // Hands those bytes to `take` in order, a bounded piece at a time.
    void ReadStored(const FileHeader& header, const PieceSink& take);
    void ReadPieces(uint64_t offset, uint64_t length, const PieceSink& take);
    void ReadInto(std::span<uint8_t> target, uint64_t offset);

    std::unique_ptr<DriveImage> image_;
    uint64_t imageSize_ = 0;
    uint32_t homeBlockNumber_ = 0;
    HomeBlock home_;
    FileHeader indexHeader_;
    // The entries index.sys's extents hold; those past them, up to
    // indexEntryCount_, read as zeros.
    std::vector<IndexEntry> index_;
    size_t indexEntryCount_ = 0;
    std::unordered_map<std::string, FileEntry> files_;
};

} // namespace cvn
