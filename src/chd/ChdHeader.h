#pragma once
// The header of a CHD file. Only version 5 is read: earlier versions are
// refused by their version number, and so is an image that names a parent.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cvn {

// Every CHD file begins with this tag.
inline constexpr std::string_view kChdTag = "MComprHD";
inline constexpr uint32_t kChdVersion = 5;
inline constexpr size_t kChdHeaderBytes = 124;
// The tag, the header length and the version: enough to tell a CHD file and
// its version apart before the version's own layout is known.
inline constexpr size_t kChdPrefixBytes = 16;
inline constexpr size_t kChdCodecSlots = 4;
inline constexpr size_t kChdSha1Bytes = 20;

struct ChdHeader
{
    uint32_t length = 0;
    uint32_t version = 0;
    // FourCC of each codec a hunk may use; 0 in slot 0 means the hunks are
    // stored uncompressed behind the plain hunk map.
    std::array<uint32_t, kChdCodecSlots> compressors{};
    uint64_t logicalBytes = 0;
    uint64_t mapOffset = 0;
    uint64_t metaOffset = 0;
    uint32_t hunkBytes = 0;
    uint32_t unitBytes = 0;
    uint32_t hunkCount = 0;
    std::array<uint8_t, kChdSha1Bytes> rawSha1{};
    std::array<uint8_t, kChdSha1Bytes> sha1{};
    std::array<uint8_t, kChdSha1Bytes> parentSha1{};

    bool IsCompressed() const { return compressors[0] != 0; }
};

// Checks the tag and the version; throws ChdFailure (NotAChd,
// UnsupportedVersion) otherwise. Returns the header's length in bytes.
uint32_t CheckChdPrefix(std::span<const uint8_t> prefix);

// Parses a whole version 5 header and checks its fields; throws ChdFailure.
ChdHeader ParseChdHeader(std::span<const uint8_t, kChdHeaderBytes> bytes);

} // namespace cvn
