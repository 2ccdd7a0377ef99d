#include "setup/ArcadeFileSystem.h"

#include "core/AtomicFileWriter.h"
#include "core/LittleEndian.h"

#include <fmt/format.h>
#include <fmt/std.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

namespace cvn {
namespace {

// A directory record: the entry word, the length byte, then the name and its
// NUL inside the record.
constexpr size_t kEntryWordBytes = 4;
constexpr size_t kRecordHeaderBytes = 5;
constexpr size_t kLengthByteOffset = 4;
constexpr size_t kLongRecordLength = 256; // stored as a length byte of 0
constexpr uint32_t kEntryMask = 0x00FFFFFF;
constexpr size_t kMaxRecordBytes = kRecordHeaderBytes + kLongRecordLength;
// Bounds of the mount, far above the arcade's drive (a few levels, a few
// hundred files in a few hundred records) and far below what would take
// long or much memory on a damaged one. The walk's recursion is bounded by
// the depth; records (files are records too) by their count, which also
// bounds the headers read and the walks of a directory reached by several
// routes; the file table by its path bytes.
constexpr size_t kMaxDirectoryDepth = 64;
constexpr uint64_t kMaxMountRecords = 1u << 16;
constexpr uint64_t kMaxDirectoryBytes = 1u << 24;
constexpr uint64_t kMaxPathBytes = 1u << 24;
// A record's entry field has 24 bits: entries past these cannot be named.
constexpr uint64_t kMaxIndexEntries = uint64_t{kEntryMask} + 1;
// Large extents are read in pieces of this many bytes.
constexpr uint64_t kPieceBytes = 1u << 20;
// The most ReadFile holds in memory for one file. index.sys and the
// directories of the arcade's drive are far smaller; a larger size is a
// damaged header asking for memory.
constexpr uint64_t kMaxReadFileBytes = uint64_t{64} << 20;

struct DirectoryRecord
{
    uint32_t entry = 0;
    std::string name;
    size_t bytes = 0;
};

std::string Shown(const std::string& path)
{
    return path.empty() ? "/" : path;
}

std::vector<Extent> LeadingExtents(const FileHeader& header)
{
    auto end = std::find_if(header.extents.begin(), header.extents.end(),
                            [](const Extent& extent) { return extent.start == 0; });
    return {header.extents.begin(), end};
}

uint64_t RoundUpToBlocks(uint64_t bytes)
{
    return (bytes + kDriveBlockBytes - 1) / kDriveBlockBytes * kDriveBlockBytes;
}

} // namespace

// Bytes of the image, as an extraction reads them.
struct ArcadeFileSystem::ImageRange
{
    uint64_t offset = 0;
    uint64_t bytes = 0;
};

struct ArcadeFileSystem::Walk
{
    uint64_t records = 0;
    uint64_t directoryBytes = 0;
    uint64_t pathBytes = 0;
    // The directories being walked, the root first.
    std::vector<uint32_t> ancestors;
    // Every directory read, by index entry: one reached again by another
    // route is walked from what was kept, so each directory's header and
    // contents are read once.
    struct KnownDirectory
    {
        FileHeader header;
        std::vector<uint8_t> contents;
    };
    std::unordered_map<uint32_t, KnownDirectory> directories;
    std::vector<FileEntry> files;
};

ArcadeFileSystem::ArcadeFileSystem(std::unique_ptr<DriveImage> image)
    : image_(std::move(image)), imageSize_(image_->Size())
{
    ReadHomeBlock();
    indexHeader_ = ReadHeaderAt(home_.indexHeaderBlock);
    ReadIndex();

    Walk walk;
    FileHeader root = ReadHeader(IndexAt(kRootIndexEntry));
    if (root.IsDirectory()) {
        WalkDirectory(walk, kRootIndexEntry, root, "");
    }
    // The first entry found for a path stays.
    for (FileEntry& file : walk.files) {
        std::string path = file.path;
        files_.try_emplace(std::move(path), std::move(file));
    }
}

std::vector<uint8_t> ArcadeFileSystem::ReadBlock(uint32_t block)
{
    std::vector<uint8_t> bytes(kDriveBlockBytes);
    image_->Read(bytes, uint64_t{block} * kDriveBlockBytes, kDriveBlockBytes);
    return bytes;
}

FileHeader ArcadeFileSystem::ReadHeaderAt(uint32_t block)
{
    std::vector<uint8_t> bytes = ReadBlock(block);
    FileHeader header = ParseFileHeader(DriveBlock{bytes.data(), kDriveBlockBytes});
    if (!header.HasMagic()) {
        throw std::runtime_error("Block does not have expected index.sys or file header");
    }
    return header;
}

FileHeader ArcadeFileSystem::ReadHeader(const IndexEntry& entry)
{
    return ReadHeaderAt(entry.headerBlock);
}

void ArcadeFileSystem::ReadHomeBlock()
{
    std::vector<uint8_t> block = ReadBlock(0);
    if (std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) {
        homeBlockNumber_ = 1;
        block = ReadBlock(homeBlockNumber_);
    }
    home_ = ParseHomeBlock(DriveBlock{block.data(), kDriveBlockBytes});
    if (home_.id != kHomeBlockId) {
        throw std::runtime_error("Home block does not have expected ID");
    }
}

void ArcadeFileSystem::ReadIndex()
{
    if (indexHeader_.size % kIndexEntryBytes != 0) {
        throw std::runtime_error("index.sys file size did not match expected size");
    }
    const uint64_t count = indexHeader_.size / kIndexEntryBytes;
    if (count > kMaxIndexEntries) {
        throw std::runtime_error(fmt::format("{}: index.sys has {} entries, more than directory "
                                             "records can name ({})",
                                             image_->Path(), count, kMaxIndexEntries));
    }
    if (count <= kRootIndexEntry) {
        throw std::runtime_error(fmt::format("{}: index.sys has {} entries and none for the root "
                                             "directory",
                                             image_->Path(), count));
    }
    indexEntryCount_ = count;

    // Entries are parsed as the pieces come; one may be split between two.
    std::array<uint8_t, kIndexEntryBytes> split{};
    size_t splitBytes = 0;
    auto parse = [&](const uint8_t* bytes) {
        index_.push_back(
            ParseIndexEntry(std::span<const uint8_t, kIndexEntryBytes>{bytes, kIndexEntryBytes}));
    };
    index_.reserve(StoredBytes(indexHeader_) / kIndexEntryBytes + 1);
    ReadStored(indexHeader_, [&](std::span<const uint8_t> piece) {
        size_t at = 0;
        while (at < piece.size()) {
            if (splitBytes == 0 && piece.size() - at >= kIndexEntryBytes) {
                parse(&piece[at]);
                at += kIndexEntryBytes;
                continue;
            }
            size_t take = std::min(kIndexEntryBytes - splitBytes, piece.size() - at);
            std::copy_n(&piece[at], take, &split[splitBytes]);
            splitBytes += take;
            at += take;
            if (splitBytes == kIndexEntryBytes) {
                parse(split.data());
                splitBytes = 0;
            }
        }
    });
    // The extents ended inside an entry: the rest of it is zeros.
    if (splitBytes != 0) {
        std::fill(split.begin() + static_cast<std::ptrdiff_t>(splitBytes), split.end(), 0);
        parse(split.data());
    }
}

IndexEntry ArcadeFileSystem::IndexAt(uint32_t entry) const
{
    return entry < index_.size() ? index_[entry] : IndexEntry{};
}

void ArcadeFileSystem::CountDirectoryBytes(Walk& walk, uint64_t bytes, const std::string& path)
{
    if (bytes > kMaxDirectoryBytes - walk.directoryBytes) {
        throw std::runtime_error(fmt::format("{}: directory \"{}\" takes the directories past {} "
                                             "bytes",
                                             image_->Path(), Shown(path), kMaxDirectoryBytes));
    }
    walk.directoryBytes += bytes;
}

const std::vector<uint8_t>& ArcadeFileSystem::DirectoryContents(Walk& walk, uint32_t entry,
                                                                const FileHeader& header,
                                                                const std::string& path)
{
    // Every walk of a directory counts, read or kept: the cap bounds the walk.
    if (auto known = walk.directories.find(entry); known != walk.directories.end()) {
        CountDirectoryBytes(walk, known->second.contents.size(), path);
        return known->second.contents;
    }
    Walk::KnownDirectory read{header, ReadDirectory(walk, header, path)};
    return walk.directories.emplace(entry, std::move(read)).first->second.contents;
}

std::vector<uint8_t> ArcadeFileSystem::ReadDirectory(Walk& walk, const FileHeader& header,
                                                     const std::string& path)
{
    const uint64_t stored = StoredBytes(header);
    // Past the stored bytes the contents are zeros, which end the directory;
    // a record that begins among the stored bytes may still reach into them.
    const uint64_t bytes = stored + std::min<uint64_t>(header.size - stored, kMaxRecordBytes);
    CountDirectoryBytes(walk, bytes, path);
    std::vector<uint8_t> contents;
    contents.reserve(bytes);
    ReadStored(header, [&](std::span<const uint8_t> piece) {
        contents.insert(contents.end(), piece.begin(), piece.end());
    });
    contents.resize(bytes);
    return contents;
}

void ArcadeFileSystem::WalkDirectory(Walk& walk, uint32_t entry, const FileHeader& header,
                                     const std::string& path)
{
    auto fail = [&](std::string_view what) {
        throw std::runtime_error(
            fmt::format("{}: directory \"{}\" {}", image_->Path(), Shown(path), what));
    };
    if (walk.ancestors.size() >= kMaxDirectoryDepth) {
        fail(fmt::format("lies more than {} levels deep", kMaxDirectoryDepth));
    }
    // Kept in the walk, whose table holds its elements in place as it grows.
    const std::vector<uint8_t>& contents = DirectoryContents(walk, entry, header, path);

    // The record at `at`, or nothing at the end of the directory.
    auto nextRecord = [&](size_t at) -> std::optional<DirectoryRecord> {
        if (at >= contents.size()) {
            return std::nullopt;
        }
        size_t left = contents.size() - at;
        // A whole entry word of 0 ends the directory; so does a zero word cut
        // short by the end of the contents.
        bool endWord = std::all_of(contents.begin() + at,
                                   contents.begin() + at + std::min(left, kEntryWordBytes),
                                   [](uint8_t b) { return b == 0; });
        if (endWord) {
            return std::nullopt;
        }
        if (left < kRecordHeaderBytes) {
            fail("ends inside a record");
        }
        if (++walk.records > kMaxMountRecords) {
            fail(fmt::format("takes the drive past {} directory records", kMaxMountRecords));
        }
        uint8_t length = contents[at + kLengthByteOffset];
        size_t bytes = kRecordHeaderBytes + (length == 0 ? kLongRecordLength : length);
        auto nameBegin = contents.begin() + at + kRecordHeaderBytes;
        auto recordEnd = contents.begin() + at + std::min(bytes, left);
        auto nul = std::find(nameBegin, recordEnd, uint8_t{0});
        if (nul == recordEnd) {
            fail("has a name without its terminator");
        }
        return DirectoryRecord{ReadU32(&contents[at]) & kEntryMask, std::string(nameBegin, nul),
                               bytes};
    };

    walk.ancestors.push_back(entry);
    size_t at = 0;
    while (std::optional<DirectoryRecord> record = nextRecord(at)) {
        at += record->bytes;
        if (record->name == "." || record->name == "..") {
            continue;
        }
        if (record->entry >= indexEntryCount_) {
            fail(fmt::format("names index entry {}, but index.sys has {} entries", record->entry,
                             indexEntryCount_));
        }
        const auto known = walk.directories.find(record->entry);
        const FileHeader child = known != walk.directories.end()
                                     ? known->second.header
                                     : ReadHeader(IndexAt(record->entry));
        std::string childPath = path.empty() ? record->name : path + "/" + record->name;
        if (!child.IsDirectory()) {
            walk.pathBytes += childPath.size() + record->name.size();
            if (walk.pathBytes > kMaxPathBytes) {
                fail(fmt::format("takes the file table past {} bytes of paths", kMaxPathBytes));
            }
            walk.files.push_back(
                {record->entry, child.size, childPath, record->name, LeadingExtents(child)});
        } else if (std::find(walk.ancestors.begin(), walk.ancestors.end(), record->entry) !=
                   walk.ancestors.end()) {
            fail(fmt::format("holds \"{}\", which contains it", record->name));
        } else {
            WalkDirectory(walk, record->entry, child, childPath);
        }
    }
    walk.ancestors.pop_back();
}

void ArcadeFileSystem::CheckRange(uint64_t offset, uint64_t length)
{
    // Nothing is read for a length of 0, wherever it starts.
    if (length == 0 || (offset <= imageSize_ && length <= imageSize_ - offset)) {
        return;
    }
    // The image's own read fails on its first missing byte, before anything
    // is allocated for the whole range.
    std::array<uint8_t, 1> missing{};
    image_->Read(missing, std::max(offset, imageSize_), missing.size());
    throw std::runtime_error(
        fmt::format("{}: reading {} bytes at byte {} runs past the end of the drive image",
                    image_->Path(), length, offset));
}

uint64_t ArcadeFileSystem::StoredBytes(const FileHeader& header)
{
    uint64_t stored = 0;
    for (const Extent& extent : header.extents) {
        if (stored >= header.size) {
            break;
        }
        if (!extent.IsEmpty()) {
            const uint64_t bytes = std::min<uint64_t>(extent.Bytes(), header.size - stored);
            CheckRange(uint64_t{extent.start} * kDriveBlockBytes, bytes);
            stored += bytes;
        }
    }
    return stored;
}

void ArcadeFileSystem::ReadStored(const FileHeader& header, const PieceSink& take)
{
    uint64_t left = StoredBytes(header);
    for (const Extent& extent : header.extents) {
        if (left == 0) {
            break;
        }
        if (extent.IsEmpty()) {
            continue;
        }
        uint64_t bytes = std::min(extent.Bytes(), left);
        ReadPieces(uint64_t{extent.start} * kDriveBlockBytes, bytes, take);
        left -= bytes;
    }
}

void ArcadeFileSystem::ReadPieces(uint64_t offset, uint64_t length, const PieceSink& take)
{
    std::vector<uint8_t> piece;
    for (uint64_t done = 0; done < length; done += piece.size()) {
        piece.resize(std::min(kPieceBytes, length - done));
        ReadInto(piece, offset + done);
        take(piece);
    }
}

void ArcadeFileSystem::ReadInto(std::span<uint8_t> target, uint64_t offset)
{
    image_->Read(target, offset, target.size());
}

std::vector<uint8_t> ArcadeFileSystem::ReadBytes(uint64_t offset, uint64_t length)
{
    CheckRange(offset, length);
    std::vector<uint8_t> bytes(length);
    ReadInto(bytes, offset);
    return bytes;
}

std::vector<uint8_t> ArcadeFileSystem::ReadExtent(uint32_t start, uint32_t count)
{
    return ReadBytes(uint64_t{start} * kDriveBlockBytes, Extent{start, count}.Bytes());
}

std::vector<uint8_t> ArcadeFileSystem::ReadFile(const FileHeader& header)
{
    if (header.size > kMaxReadFileBytes) {
        throw std::runtime_error(fmt::format("{}: a file size of {} bytes is more than the {} "
                                             "bytes a file may take in memory here",
                                             image_->Path(), header.size, kMaxReadFileBytes));
    }
    // Extents past the size are not read, since their bytes would be cut
    // anyway; a size past the extents reads as zeros.
    std::vector<uint8_t> contents;
    contents.reserve(header.size);
    ReadStored(header, [&](std::span<const uint8_t> piece) {
        contents.insert(contents.end(), piece.begin(), piece.end());
    });
    contents.resize(header.size);
    return contents;
}

const FileEntry* ArcadeFileSystem::Lookup(std::string_view path) const
{
    auto found = files_.find(std::string(path));
    return found == files_.end() ? nullptr : &found->second;
}

const FileEntry& ArcadeFileSystem::Find(std::string_view path) const
{
    const FileEntry* entry = Lookup(path);
    if (entry == nullptr) {
        throw std::filesystem::filesystem_error(
            "File not found: " + std::string(path),
            std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return *entry;
}

std::vector<ArcadeFileSystem::ImageRange> ArcadeFileSystem::ExtractionRanges(const FileEntry& entry)
{
    // The extents in order until the size is covered, never past its last
    // block: an extent may claim far more of the drive than the file holds.
    const uint64_t limit = RoundUpToBlocks(entry.size);
    std::vector<ImageRange> ranges;
    uint64_t covered = 0;
    for (const Extent& extent : entry.extents) {
        if (covered >= entry.size) {
            break;
        }
        const ImageRange range{uint64_t{extent.start} * kDriveBlockBytes,
                               std::min(extent.Bytes(), limit - covered)};
        CheckRange(range.offset, range.bytes);
        ranges.push_back(range);
        covered += range.bytes;
    }
    return ranges;
}

uint64_t ArcadeFileSystem::ExtractedBytes(const FileEntry& entry)
{
    uint64_t bytes = 0;
    for (const ImageRange& range : ExtractionRanges(entry)) {
        bytes += range.bytes;
    }
    return bytes;
}

ExtractedFile ArcadeFileSystem::ExtractEntry(const FileEntry& entry,
                                             const std::filesystem::path& target)
{
    const std::vector<ImageRange> ranges = ExtractionRanges(entry);
    uint64_t written = 0;
    AtomicFileWriter out(target, ReplacedFile::ProgramCopy);
    for (const ImageRange& range : ranges) {
        ReadPieces(range.offset, range.bytes,
                   [&](std::span<const uint8_t> piece) { out.Write(piece); });
        written += range.bytes;
    }
    out.Commit();
    return {written, entry.size};
}

ExtractedFile ArcadeFileSystem::ExtractFile(std::string_view path,
                                            const std::filesystem::path& target)
{
    return ExtractEntry(Find(path), target);
}

} // namespace cvn
