#include "chd/ChdMap.h"

#include "chd/ChdBigEndian.h"
#include "chd/ChdBitReader.h"
#include "chd/ChdCrc16.h"
#include "chd/ChdError.h"
#include "chd/ChdHuffman.h"

#include <array>

namespace cvn {
namespace {

// Plain map: one 32-bit entry a hunk, the hunk's offset in hunks; 0 means
// the hunk is not stored.
constexpr uint64_t kPlainEntryBytes = 4;

// Compressed map: a 16-byte header, then a bit stream with the compression
// type of every hunk (Huffman coded with runs), then per hunk its length,
// CRC or copy source.
constexpr size_t kMapHeaderBytes = 16;
constexpr size_t kMapLengthOffset = 0;
constexpr size_t kFirstOffsetOffset = 4;
constexpr size_t kFirstOffsetBytes = 6;
constexpr size_t kMapCrcOffset = 10;
constexpr size_t kLengthBitsOffset = 12;
constexpr size_t kSelfBitsOffset = 13;
constexpr size_t kParentBitsOffset = 14;
constexpr uint32_t kMaxFieldBits = 32;
constexpr uint32_t kCrcBits = 16;

constexpr uint32_t kTypeCodes = 16;
constexpr uint32_t kTypeCodeBits = 8;

enum MapType : uint8_t
{
    kCodec0 = 0,
    kCodec3 = 3,
    kNone = 4,
    kSelf = 5,
    kParent = 6,
    kRleSmall = 7,
    kRleLarge = 8,
    kSelf0 = 9,
    kSelf1 = 10,
    kParentSelf = 11,
    kParent0 = 12,
    kParent1 = 13,
};
// A run code stands for the current hunk and this many more, plus its count.
constexpr uint32_t kRleSmallBase = 2;
constexpr uint32_t kRleLargeBase = 2 + 16;
constexpr uint32_t kRleLargeHighShift = 4;

// The map's CRC covers the map as the format's own reader lays it out in
// memory: per hunk the type, a 24-bit length, a 48-bit offset and the CRC,
// all big-endian.
constexpr size_t kRawEntryBytes = 12;

constexpr uint32_t kNotACopy = UINT32_MAX;

// While a compressed map is read it takes, per hunk, its entry, its copy
// source and its type. Run-length codes and copies let a few bytes of stream
// stand for millions of hunks, so that memory is bounded by the file's size
// as well: a fixed allowance, enough for the map of a nearly empty drive of
// several GiB, plus a few bytes per byte of the file.
constexpr uint64_t kMapBytesPerHunk = sizeof(ChdMapEntry) + sizeof(uint32_t) + sizeof(uint8_t);
constexpr uint64_t kMapAllowanceBytes = uint64_t{64} << 20;
constexpr uint64_t kMapBytesPerFileByte = 8;
static_assert(kMapBytesPerHunk == 29, "the header's hunk limit counts 29 bytes a hunk");

void AddRawEntry(ChdCrc16& crc, uint8_t type, uint32_t length, uint64_t offset, uint16_t hunkCrc)
{
    std::array<uint8_t, kRawEntryBytes> raw{};
    raw[0] = type;
    for (size_t i = 0; i < 3; ++i) {
        raw[1 + i] = static_cast<uint8_t>(length >> (16 - 8 * i));
    }
    for (size_t i = 0; i < 6; ++i) {
        raw[4 + i] = static_cast<uint8_t>(offset >> (40 - 8 * i));
    }
    raw[10] = static_cast<uint8_t>(hunkCrc >> 8);
    raw[11] = static_cast<uint8_t>(hunkCrc);
    crc.Add(raw);
}

std::vector<ChdMapEntry> ReadPlainMap(const ChdSourceFile& file, const ChdHeader& header)
{
    uint64_t mapBytes = uint64_t{header.hunkCount} * kPlainEntryBytes;
    if (!file.Holds(header.mapOffset, mapBytes)) {
        throw ChdFailure(ChdError::Truncated);
    }
    std::vector<uint8_t> raw(mapBytes);
    file.ReadAt(header.mapOffset, raw);

    std::vector<ChdMapEntry> map(header.hunkCount);
    for (uint32_t hunk = 0; hunk < header.hunkCount; ++hunk) {
        uint64_t offset =
            uint64_t{ReadBigEndian32(&raw[hunk * kPlainEntryBytes])} * header.hunkBytes;
        if (offset == 0) {
            continue;
        }
        if (!file.Holds(offset, header.hunkBytes)) {
            throw ChdFailure(ChdError::Truncated);
        }
        map[hunk] = {offset, header.hunkBytes, 0, ChdHunkStorage::Uncompressed, 0, false};
    }
    return map;
}

// First half of the bit stream: the type of every hunk.
std::vector<uint8_t> ReadTypes(ChdBitReader& reader, uint32_t hunkCount)
{
    ChdHuffmanDecoder decoder(kTypeCodes, kTypeCodeBits);
    if (!decoder.ImportTreeRle(reader)) {
        throw ChdFailure(ChdError::InvalidMap);
    }
    auto next = [&] {
        uint32_t symbol = decoder.Decode(reader);
        if (symbol == ChdHuffmanDecoder::kInvalidSymbol || reader.Overrun()) {
            throw ChdFailure(ChdError::InvalidMap);
        }
        return symbol;
    };
    // Grown as the stream is read, so a header that claims more hunks than
    // the stream describes fails before it allocates for them.
    std::vector<uint8_t> types;
    uint8_t last = kCodec0;
    uint32_t repeat = 0;
    for (uint32_t hunk = 0; hunk < hunkCount; ++hunk) {
        if (repeat > 0) {
            --repeat;
        } else if (uint32_t type = next(); type == kRleSmall) {
            repeat = kRleSmallBase + next();
        } else if (type == kRleLarge) {
            repeat = kRleLargeBase + (next() << kRleLargeHighShift);
            repeat += next();
        } else {
            last = static_cast<uint8_t>(type);
        }
        types.push_back(last);
    }
    return types;
}

// Points every copy at the stored hunk it ends at. `source` holds, per hunk,
// the hunk it copies or kNotACopy. Each chain is followed once; a chain that
// comes back to a hunk still being followed is a loop.
void ResolveCopies(std::vector<ChdMapEntry>& map, std::vector<uint32_t>& source)
{
    constexpr uint32_t kFollowing = kNotACopy - 1;
    std::vector<uint32_t> chain;
    for (uint32_t hunk = 0; hunk < map.size(); ++hunk) {
        uint32_t at = hunk;
        while (source[at] != kNotACopy) {
            if (source[at] == kFollowing) {
                throw ChdFailure(ChdError::InvalidMap);
            }
            chain.push_back(at);
            uint32_t next = source[at];
            source[at] = kFollowing;
            at = next;
        }
        for (uint32_t copy : chain) {
            map[copy] = map[at];
            source[copy] = kNotACopy;
        }
        chain.clear();
    }
}

std::vector<ChdMapEntry> ReadCompressedMap(const ChdSourceFile& file, const ChdHeader& header)
{
    std::array<uint8_t, kMapHeaderBytes> mapHeader{};
    file.ReadAt(header.mapOffset, mapHeader);
    const uint32_t streamBytes = ReadBigEndian32(&mapHeader[kMapLengthOffset]);
    const uint64_t firstOffset = ReadBigEndian(&mapHeader[kFirstOffsetOffset], kFirstOffsetBytes);
    const uint16_t mapCrc = static_cast<uint16_t>(ReadBigEndian(&mapHeader[kMapCrcOffset], 2));
    const uint32_t lengthBits = mapHeader[kLengthBitsOffset];
    const uint32_t selfBits = mapHeader[kSelfBitsOffset];
    const uint32_t parentBits = mapHeader[kParentBitsOffset];
    if (lengthBits > kMaxFieldBits || selfBits > kMaxFieldBits || parentBits > kMaxFieldBits) {
        throw ChdFailure(ChdError::InvalidMap);
    }
    if (!file.Holds(header.mapOffset + kMapHeaderBytes, streamBytes)) {
        throw ChdFailure(ChdError::Truncated);
    }
    if (uint64_t{header.hunkCount} * kMapBytesPerHunk >
        kMapAllowanceBytes + kMapBytesPerFileByte * file.Size()) {
        throw ChdFailure(ChdError::ImageTooLarge);
    }
    std::vector<uint8_t> stream(streamBytes);
    file.ReadAt(header.mapOffset + kMapHeaderBytes, stream);
    ChdBitReader reader(stream);

    std::vector<uint8_t> types = ReadTypes(reader, header.hunkCount);

    std::vector<ChdMapEntry> map(header.hunkCount);
    std::vector<uint32_t> copySource(header.hunkCount, kNotACopy);
    ChdCrc16 crc;
    uint64_t nextOffset = firstOffset;
    uint32_t lastSelf = 0;
    for (uint32_t hunk = 0; hunk < header.hunkCount; ++hunk) {
        ChdMapEntry& entry = map[hunk];
        uint8_t type = types[hunk];
        uint64_t offset = nextOffset;
        uint32_t length = 0;
        uint16_t hunkCrc = 0;
        if (type <= kCodec3 || type == kNone) {
            length = type == kNone ? header.hunkBytes : reader.Read(lengthBits);
            hunkCrc = static_cast<uint16_t>(reader.Read(kCrcBits));
            if (type != kNone && header.compressors[type] == 0) {
                throw ChdFailure(ChdError::InvalidMap);
            }
            if (!file.Holds(offset, length)) {
                throw ChdFailure(ChdError::Truncated);
            }
            nextOffset += length;
            entry = {offset,  length,
                     hunkCrc, type == kNone ? ChdHunkStorage::Uncompressed : ChdHunkStorage::Codec,
                     type,    true};
        } else if (type == kSelf || type == kSelf0 || type == kSelf1) {
            if (type == kSelf) {
                lastSelf = reader.Read(selfBits);
            } else if (type == kSelf1) {
                ++lastSelf;
            }
            type = kSelf;
            offset = lastSelf;
            if (offset >= header.hunkCount) {
                throw ChdFailure(ChdError::InvalidMap);
            }
            copySource[hunk] = lastSelf;
        } else if (type == kParent || (type >= kParentSelf && type <= kParent1)) {
            // The header named no parent, yet the map takes hunks from one.
            throw ChdFailure(ChdError::RequiresParent);
        } else {
            throw ChdFailure(ChdError::InvalidMap);
        }
        if (reader.Overrun()) {
            throw ChdFailure(ChdError::InvalidMap);
        }
        AddRawEntry(crc, type, length, offset, hunkCrc);
    }
    if (crc.Value() != mapCrc) {
        throw ChdFailure(ChdError::InvalidMap);
    }

    ResolveCopies(map, copySource);
    return map;
}

} // namespace

std::vector<ChdMapEntry> ReadChdMap(const ChdSourceFile& file, const ChdHeader& header)
{
    return header.IsCompressed() ? ReadCompressedMap(file, header) : ReadPlainMap(file, header);
}

} // namespace cvn
