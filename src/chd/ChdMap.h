#pragma once
// The hunk map of a version 5 CHD: where each hunk's bytes lie and how they
// are stored. Both forms are read: the plain map of an uncompressed image and
// the compressed map. Hunks that copy another hunk of the same file are
// resolved to the hunk they copy while the map is read, and every offset and
// length is checked against the file, so that reading a hunk needs no further
// checks beyond its codec and CRC.

#include "chd/ChdHeader.h"
#include "chd/ChdSourceFile.h"

#include <cstdint>
#include <vector>

namespace cvn {

enum class ChdHunkStorage : uint8_t
{
    Codec,        // compressed with the header's codec `codec`
    Uncompressed, // stored as they are
    Zero,         // not stored: all zero
};

struct ChdMapEntry
{
    uint64_t offset = 0;
    uint32_t length = 0;
    uint16_t crc = 0;
    ChdHunkStorage storage = ChdHunkStorage::Zero;
    uint8_t codec = 0;
    bool hasCrc = false;
};

// Reads and checks the map; throws ChdFailure (InvalidMap, Truncated,
// RequiresParent).
std::vector<ChdMapEntry> ReadChdMap(const ChdSourceFile& file, const ChdHeader& header);

} // namespace cvn
