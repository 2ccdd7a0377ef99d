/*
 * Opens one CHD image: reads and checks the header, makes a decoder for each codec slot the header
 * fills, then reads the map. ReadHunk fills a hunk from its map entry with zeros, stored bytes or
 * a decode through the entry's slot, then checks its CRC when the entry has one.
 */
#include "chd/ChdReader.h"

#include "chd/ChdCrc16.h"

#include <algorithm>

namespace cvn {
namespace {

ChdHeader ReadHeader(const ChdSourceFile& file)
{
    std::array<uint8_t, kChdHeaderBytes> bytes{};
    if (file.Size() < kChdPrefixBytes) {
        throw ChdFailure(ChdError::NotAChd);
    }
    // Only the prefix is read and checked first, so a short file that is no CHD fails as NotAChd
    // rather than as Truncated on the full header read.
    file.ReadAt(0, std::span(bytes).first<kChdPrefixBytes>());
    CheckChdPrefix(bytes);
    file.ReadAt(0, bytes);
    return ParseChdHeader(bytes);
}

} // namespace

// header_ is read from file_ in the initializer list, so file_ must stay declared before header_.
ChdReader::ChdReader(const std::string& path) : file_(path), header_(ReadHeader(file_))
{
    if (header_.IsCompressed()) {
        for (size_t slot = 0; slot < kChdCodecSlots; ++slot) {
            if (header_.compressors[slot] != 0) {
                codecs_[slot] = MakeChdCodec(header_.compressors[slot], header_.hunkBytes);
            }
        }
    }
    map_ = ReadChdMap(file_, header_);
}

void ChdReader::ReadHunk(uint32_t number, std::span<uint8_t> hunk)
{
    if (number >= header_.hunkCount) {
        throw ChdFailure(ChdError::HunkOutOfRange);
    }
    if (hunk.size() < header_.hunkBytes) {
        throw ChdFailure(ChdError::InvalidParameter);
    }
    hunk = hunk.first(header_.hunkBytes);
    const ChdMapEntry& entry = map_[number];
    switch (entry.storage) {
    case ChdHunkStorage::Zero:
        std::fill(hunk.begin(), hunk.end(), uint8_t{0});
        break;
    case ChdHunkStorage::Uncompressed:
        file_.ReadAt(entry.offset, hunk);
        break;
    case ChdHunkStorage::Codec:
        stored_.resize(entry.length);
        file_.ReadAt(entry.offset, stored_);
        codecs_[entry.codec]->Decompress(stored_, hunk);
        break;
    }
    if (entry.hasCrc && ComputeChdCrc16(hunk) != entry.crc) {
        throw ChdFailure(ChdError::ChecksumMismatch);
    }
}

} // namespace cvn
