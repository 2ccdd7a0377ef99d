#pragma once
// The records of the arcade drive's own file system, as they lie on the drive:
// 512-byte blocks, little-endian integers. Parsing here only lays the bytes
// out; the file system checks what the fields say.

#include <array>
#include <cstdint>
#include <span>

namespace cvn {

inline constexpr uint64_t kDriveBlockBytes = 512;

inline constexpr uint32_t kHomeBlockId = 0xFEEDF00D;
// The two header magics; both are accepted everywhere.
inline constexpr uint32_t kIndexHeaderMagic = 0xC0EDBABE;
inline constexpr uint32_t kFileHeaderMagic = 0xF00DFACE;
inline constexpr uint8_t kDirectoryType = 2;
inline constexpr size_t kExtentsPerHeader = 20;
inline constexpr size_t kIndexEntryBytes = 12;
inline constexpr uint32_t kRootIndexEntry = 2;

struct HomeBlock
{
    uint32_t id = 0;
    uint32_t indexHeaderBlock = 0;
};

// Blocks [start, start + count) of the drive. Both 0: an empty slot.
struct Extent
{
    uint32_t start = 0;
    uint32_t count = 0;

    bool IsEmpty() const { return start == 0 && count == 0; }
    uint64_t Bytes() const { return uint64_t{count} * kDriveBlockBytes; }
};

struct FileHeader
{
    uint32_t magic = 0;
    uint32_t size = 0;
    uint8_t type = 0;
    std::array<Extent, kExtentsPerHeader> extents{};

    bool HasMagic() const { return magic == kIndexHeaderMagic || magic == kFileHeaderMagic; }
    bool IsDirectory() const { return type == kDirectoryType; }
};

struct IndexEntry
{
    uint32_t headerBlock = 0;
};

using DriveBlock = std::span<const uint8_t, kDriveBlockBytes>;

HomeBlock ParseHomeBlock(DriveBlock block);
FileHeader ParseFileHeader(DriveBlock block);
IndexEntry ParseIndexEntry(std::span<const uint8_t, kIndexEntryBytes> bytes);

} // namespace cvn
