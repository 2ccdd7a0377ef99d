#include "setup/ArcadeDriveFormat.h"

namespace cvn {
namespace {

constexpr size_t kIndexHeaderBlockOffset = 68;
constexpr size_t kSizeOffset = 4;
constexpr size_t kTypeOffset = 13;
constexpr size_t kExtentsOffset = 24;
constexpr size_t kExtentBytes = 8;

} // namespace

uint32_t ReadLittleEndian32(const uint8_t* data)
{
    return uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
           (uint32_t{data[3]} << 24);
}

HomeBlock ParseHomeBlock(DriveBlock block)
{
    return {ReadLittleEndian32(&block[0]), ReadLittleEndian32(&block[kIndexHeaderBlockOffset])};
}

FileHeader ParseFileHeader(DriveBlock block)
{
    FileHeader header;
    header.magic = ReadLittleEndian32(&block[0]);
    header.size = ReadLittleEndian32(&block[kSizeOffset]);
    header.type = block[kTypeOffset];
    for (size_t i = 0; i < kExtentsPerHeader; ++i) {
        const uint8_t* extent = &block[kExtentsOffset + i * kExtentBytes];
        header.extents[i] = {ReadLittleEndian32(extent), ReadLittleEndian32(extent + 4)};
    }
    return header;
}

IndexEntry ParseIndexEntry(std::span<const uint8_t, kIndexEntryBytes> bytes)
{
    return {ReadLittleEndian32(bytes.data())};
}

} // namespace cvn
