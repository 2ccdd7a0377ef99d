#include "setup/ArcadeFileSystem.h"

#include "core/LittleEndian.h"

#include <fmt/format.h>
#include <fmt/std.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace cvn {
namespace {

// A directory record: the entry word, the length byte, then the name and its
// NUL inside the record.
constexpr size_t kEntryWordBytes = 4;
constexpr size_t kRecordHeaderBytes = 5;
constexpr size_t kLengthByteOffset = 4;
constexpr size_t kLongRecordLength = 256; // stored as a length byte of 0
constexpr uint32_t kEntryMask = 0x00FFFFFF;
// The arcade's tree is a few levels deep; the bound keeps the walk's
// recursion small on a damaged drive.
constexpr size_t kMaxDirectoryDepth = 64;
// Extraction reads large extents in pieces of this many bytes.
constexpr uint64_t kExtractPieceBytes = 1u << 20;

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

[[noreturn]] void FailWrite(const std::filesystem::path& target)
{
    throw std::ios_base::failure(fmt::format("Cannot write the extracted file {}", target));
}

} // namespace

struct ArcadeFileSystem::Walk
{
    // Bytes of directory contents the walk may still read: on a sound drive
    // directories do not share blocks, so all of them fit in the image.
    uint64_t contentBudget = 0;
    // The directories being walked, the root first.
    std::vector<uint32_t> ancestors;
    std::vector<FileEntry> files;
};

ArcadeFileSystem::ArcadeFileSystem(std::unique_ptr<DriveImage> image)
    : image_(std::move(image)), imageSize_(image_->Size())
{
    ReadHomeBlock();
    indexHeader_ = ReadHeaderAt(home_.indexHeaderBlock);
    ReadIndex();

    Walk walk{imageSize_, {}, {}};
    FileHeader root = ReadHeader(index_[kRootIndexEntry]);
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
    std::vector<uint8_t> contents = ReadFile(indexHeader_);
    if (contents.size() % kIndexEntryBytes != 0) {
        throw std::runtime_error("index.sys file size did not match expected size");
    }
    index_.reserve(contents.size() / kIndexEntryBytes);
    for (size_t at = 0; at < contents.size(); at += kIndexEntryBytes) {
        index_.push_back(ParseIndexEntry(
            std::span<const uint8_t, kIndexEntryBytes>{&contents[at], kIndexEntryBytes}));
    }
    if (index_.size() <= kRootIndexEntry) {
        throw std::runtime_error(fmt::format("{}: index.sys has {} entries and none for the root "
                                             "directory",
                                             image_->Path(), index_.size()));
    }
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
    if (header.size > walk.contentBudget) {
        fail("takes the directories past the size of the drive image");
    }
    walk.contentBudget -= header.size;
    const std::vector<uint8_t> contents = ReadFile(header);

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
        // A name must stay one name: it becomes part of a path that may name
        // a file on this computer.
        if (record->name.empty() || record->name.find('/') != std::string::npos) {
            fail(fmt::format("holds the name \"{}\", which cannot be a file name", record->name));
        }
        if (record->entry >= index_.size()) {
            fail(fmt::format("names index entry {}, but index.sys has {} entries", record->entry,
                             index_.size()));
        }
        FileHeader child = ReadHeader(index_[record->entry]);
        std::string childPath = path.empty() ? record->name : path + "/" + record->name;
        if (!child.IsDirectory()) {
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

void ArcadeFileSystem::CheckExtent(const Extent& extent) const
{
    if (extent.EndByte() > imageSize_) {
        throw std::runtime_error(fmt::format(
            "{}: an extent of {} blocks at block {} runs past the end of the drive image",
            image_->Path(), extent.count, extent.start));
    }
}

void ArcadeFileSystem::ReadInto(std::span<uint8_t> target, uint64_t offset)
{
    image_->Read(target, offset, target.size());
}

std::vector<uint8_t> ArcadeFileSystem::ReadBytes(uint64_t offset, uint64_t length)
{
    if (offset > imageSize_ || length > imageSize_ - offset) {
        throw std::runtime_error(
            fmt::format("{}: reading {} bytes at byte {} runs past the end of the drive image",
                        image_->Path(), length, offset));
    }
    std::vector<uint8_t> bytes(length);
    ReadInto(bytes, offset);
    return bytes;
}

std::vector<uint8_t> ArcadeFileSystem::ReadExtent(uint32_t start, uint32_t count)
{
    Extent extent{start, count};
    CheckExtent(extent);
    return ReadBytes(uint64_t{start} * kDriveBlockBytes, extent.Bytes());
}

std::vector<uint8_t> ArcadeFileSystem::ReadFile(const FileHeader& header)
{
    if (header.size > imageSize_) {
        throw std::runtime_error(
            fmt::format("{}: a file size of {} bytes is larger than the drive image",
                        image_->Path(), header.size));
    }
    for (const Extent& extent : header.extents) {
        if (!extent.IsEmpty()) {
            CheckExtent(extent);
        }
    }
    // Zero-filled, so that a size beyond the extents reads as zeros; extents
    // past the size are not read, since their bytes would be cut anyway.
    std::vector<uint8_t> contents(header.size);
    uint64_t filled = 0;
    for (const Extent& extent : header.extents) {
        if (extent.IsEmpty()) {
            continue;
        }
        uint64_t take = std::min(extent.Bytes(), contents.size() - filled);
        ReadInto(std::span(contents).subspan(filled, take),
                 uint64_t{extent.start} * kDriveBlockBytes);
        filled += take;
    }
    return contents;
}

const FileEntry& ArcadeFileSystem::Find(std::string_view path) const
{
    auto found = files_.find(std::string(path));
    if (found == files_.end()) {
        throw std::filesystem::filesystem_error(
            "File not found: " + std::string(path),
            std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return found->second;
}

void ArcadeFileSystem::ExtractEntry(const FileEntry& entry, const std::filesystem::path& target)
{
    uint64_t stored = 0;
    for (const Extent& extent : entry.extents) {
        CheckExtent(extent);
        stored += extent.Bytes();
    }
    if (stored < entry.size) {
        throw std::runtime_error(
            fmt::format("{}: \"{}\" has {} bytes in its extents, fewer than its "
                        "size of {} bytes",
                        image_->Path(), entry.path, stored, entry.size));
    }

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        FailWrite(target);
    }
    std::vector<uint8_t> piece;
    uint64_t written = 0;
    for (const Extent& extent : entry.extents) {
        if (written >= entry.size) {
            break;
        }
        for (uint64_t done = 0; done < extent.Bytes(); done += piece.size()) {
            piece.resize(std::min(kExtractPieceBytes, extent.Bytes() - done));
            ReadInto(piece, uint64_t{extent.start} * kDriveBlockBytes + done);
            if (!out.write(reinterpret_cast<const char*>(piece.data()),
                           static_cast<std::streamsize>(piece.size()))) {
                FailWrite(target);
            }
        }
        written += extent.Bytes();
    }
    out.close();
    if (!out) {
        FailWrite(target);
    }
}

void ArcadeFileSystem::ExtractFile(std::string_view path, const std::filesystem::path& target)
{
    ExtractEntry(Find(path), target);
}

} // namespace cvn
