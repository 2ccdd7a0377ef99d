/*
 * Reads the home block, file header and index entry fields at fixed byte offsets with ReadU32. It
 * checks none of the values it reads.
 */
#include "setup/ArcadeDriveFormat.h"

#include "core/LittleEndian.h"

namespace cvn {
namespace {

constexpr size_t kIndexHeaderBlockOffset = 68;
constexpr size_t kSizeOffset = 4;
constexpr size_t kTypeOffset = 13;
constexpr size_t kExtentsOffset = 24;
constexpr size_t kExtentBytes = 8;

} // namespace

HomeBlock ParseHomeBlock(DriveBlock block)
{
    return {ReadU32(&block[0]), ReadU32(&block[kIndexHeaderBlockOffset])};
}

FileHeader ParseFileHeader(DriveBlock block)
{
    FileHeader header;
    header.magic = ReadU32(&block[0]);
    header.size = ReadU32(&block[kSizeOffset]);
    header.type = block[kTypeOffset];
    // Each extent takes eight bytes from offset 24, start then count; for example, extent 1 covers
    // bytes 32-39.
    for (size_t i = 0; i < kExtentsPerHeader; ++i) {
        const uint8_t* extent = &block[kExtentsOffset + i * kExtentBytes];
        header.extents[i] = {ReadU32(extent), ReadU32(extent + 4)};
    }
    return header;
}

IndexEntry ParseIndexEntry(std::span<const uint8_t, kIndexEntryBytes> bytes)
{
    // Only the first four of the entry's twelve bytes are read.
    return {ReadU32(bytes.data())};
}

} // namespace cvn
