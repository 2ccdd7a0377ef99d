#include "chd/ChdHeader.h"

#include "chd/ChdBigEndian.h"
#include "chd/ChdError.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr size_t kLengthOffset = 8;
constexpr size_t kVersionOffset = 12;
constexpr size_t kCompressorsOffset = 16;
constexpr size_t kLogicalBytesOffset = 32;
constexpr size_t kMapOffsetOffset = 40;
constexpr size_t kMetaOffsetOffset = 48;
constexpr size_t kHunkBytesOffset = 56;
constexpr size_t kUnitBytesOffset = 60;
constexpr size_t kRawSha1Offset = 64;
constexpr size_t kSha1Offset = 84;
constexpr size_t kParentSha1Offset = 104;

// A compressed hunk's length is a 24-bit field of the hunk map, so larger
// hunks could not be stored compressed at all.
constexpr uint32_t kMaxHunkBytes = 1u << 24;
// A compressed hunk map takes 29 bytes a hunk while it is read (a 24-byte
// entry, the copy source and the type); this bounds it to 928 MiB (a 128 GiB
// drive at the usual 4 KiB hunks, far beyond any arcade drive). The map
// itself bounds it by the size of the file too.
constexpr uint64_t kMaxHunkCount = 1u << 25;

std::array<uint8_t, kChdSha1Bytes> ReadSha1(const uint8_t* data)
{
    std::array<uint8_t, kChdSha1Bytes> sha1{};
    std::copy_n(data, kChdSha1Bytes, sha1.begin());
    return sha1;
}

} // namespace

uint32_t CheckChdPrefix(std::span<const uint8_t> prefix)
{
    if (prefix.size() < kChdPrefixBytes ||
        !std::equal(kChdTag.begin(), kChdTag.end(), prefix.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
        throw ChdFailure(ChdError::NotAChd);
    }
    if (ReadBigEndian32(&prefix[kVersionOffset]) != kChdVersion) {
        throw ChdFailure(ChdError::UnsupportedVersion);
    }
    return ReadBigEndian32(&prefix[kLengthOffset]);
}

ChdHeader ParseChdHeader(std::span<const uint8_t, kChdHeaderBytes> bytes)
{
    const uint8_t* data = bytes.data();
    ChdHeader header;
    header.length = CheckChdPrefix(bytes);
    header.version = kChdVersion;
    for (size_t slot = 0; slot < kChdCodecSlots; ++slot) {
        header.compressors[slot] = ReadBigEndian32(&data[kCompressorsOffset + 4 * slot]);
    }
    header.logicalBytes = ReadBigEndian64(&data[kLogicalBytesOffset]);
    header.mapOffset = ReadBigEndian64(&data[kMapOffsetOffset]);
    header.metaOffset = ReadBigEndian64(&data[kMetaOffsetOffset]);
    header.hunkBytes = ReadBigEndian32(&data[kHunkBytesOffset]);
    header.unitBytes = ReadBigEndian32(&data[kUnitBytesOffset]);
    header.rawSha1 = ReadSha1(&data[kRawSha1Offset]);
    header.sha1 = ReadSha1(&data[kSha1Offset]);
    header.parentSha1 = ReadSha1(&data[kParentSha1Offset]);

    if (header.length != kChdHeaderBytes || header.hunkBytes == 0 ||
        header.hunkBytes > kMaxHunkBytes || header.unitBytes == 0) {
        throw ChdFailure(ChdError::InvalidHeader);
    }
    // A parent is named by its checksum; an image without one has all zeros.
    if (std::any_of(header.parentSha1.begin(), header.parentSha1.end(),
                    [](uint8_t b) { return b != 0; })) {
        throw ChdFailure(ChdError::RequiresParent);
    }
    uint64_t hunkCount = header.logicalBytes / header.hunkBytes +
                         (header.logicalBytes % header.hunkBytes != 0 ? 1 : 0);
    if (hunkCount > kMaxHunkCount) {
        throw ChdFailure(ChdError::ImageTooLarge);
    }
    header.hunkCount = static_cast<uint32_t>(hunkCount);
    return header;
}

} // namespace cvn
