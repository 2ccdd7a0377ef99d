#pragma once
// The canonical Huffman decoder of the CHD format, used for the hunk map's
// compression types and by the "huff" codec. Code lengths arrive in one of two
// packed forms; codes are assigned from the longest length down, and each
// symbol is found through one table of 2^maxBits entries.

#include "chd/ChdBitReader.h"

#include <cstdint>
#include <vector>

namespace cvn {

class ChdHuffmanDecoder
{
public:
    static constexpr uint32_t kInvalidSymbol = UINT32_MAX;

    ChdHuffmanDecoder(uint32_t numCodes, uint32_t maxBits);

    // The lengths as plain fields with a repeat escape (the hunk map's form).
    // False when the data cannot form a code.
    bool ImportTreeRle(ChdBitReader& reader);
    // The lengths coded with a small Huffman tree of their own (the "huff"
    // codec's form). False when the data cannot form a code.
    bool ImportTreeHuffman(ChdBitReader& reader);

    // The next symbol, or kInvalidSymbol for a bit pattern no code owns.
    uint32_t Decode(ChdBitReader& reader) const
    {
        uint16_t entry = lookup_[reader.Peek(maxBits_)];
        uint32_t bits = entry & kLengthMask;
        if (bits == 0) {
            return kInvalidSymbol;
        }
        reader.Skip(bits);
        return entry >> kSymbolShift;
    }

private:
    static constexpr uint32_t kSymbolShift = 5;
    static constexpr uint16_t kLengthMask = (1u << kSymbolShift) - 1;

    // Assigns the canonical codes and fills the lookup table; false when the
    // lengths over-fill the code space or exceed maxBits.
    bool BuildCodes();

    uint32_t numCodes_;
    uint32_t maxBits_;
    std::vector<uint8_t> lengths_;
    std::vector<uint16_t> lookup_;
};

} // namespace cvn
