#include "chd/ChdHuffman.h"

#include <algorithm>
#include <array>

namespace cvn {
namespace {

// The run-length form: a length field of this many bits, where the value 1
// escapes either a literal 1 or a run of at least kMinRun equal lengths.
uint32_t RleFieldBits(uint32_t maxBits)
{
    return maxBits >= 16 ? 5 : maxBits >= 8 ? 4 : 3;
}
constexpr uint32_t kRleEscape = 1;
constexpr uint32_t kMinRun = 3;

// The Huffman form: a small tree of 24 symbols of at most 6 bits codes each
// length + 1, or 0 for a run of the previous length.
constexpr uint32_t kSmallCodes = 24;
constexpr uint32_t kSmallMaxBits = 6;
constexpr uint32_t kSmallFieldBits = 3;
constexpr uint32_t kSmallUnused = 7;
constexpr uint32_t kMinRepeat = 2;
constexpr uint32_t kLongRepeat = 7 + kMinRepeat;
constexpr uint32_t kMaxCodeLength = 32;

} // namespace

ChdHuffmanDecoder::ChdHuffmanDecoder(uint32_t numCodes, uint32_t maxBits)
    : numCodes_(numCodes), maxBits_(maxBits), lengths_(numCodes), lookup_(size_t{1} << maxBits)
{
}

bool ChdHuffmanDecoder::ImportTreeRle(ChdBitReader& reader)
{
    const uint32_t fieldBits = RleFieldBits(maxBits_);
    uint32_t code = 0;
    while (code < numCodes_) {
        uint32_t length = reader.Read(fieldBits);
        if (length != kRleEscape) {
            lengths_[code++] = static_cast<uint8_t>(length);
            continue;
        }
        length = reader.Read(fieldBits);
        if (length == kRleEscape) {
            lengths_[code++] = static_cast<uint8_t>(length);
            continue;
        }
        uint32_t run = reader.Read(fieldBits) + kMinRun;
        if (run > numCodes_ - code) {
            return false;
        }
        std::fill_n(lengths_.begin() + code, run, static_cast<uint8_t>(length));
        code += run;
    }
    return BuildCodes();
}

bool ChdHuffmanDecoder::ImportTreeHuffman(ChdBitReader& reader)
{
    ChdHuffmanDecoder small(kSmallCodes, kSmallMaxBits);
    small.lengths_[0] = static_cast<uint8_t>(reader.Read(kSmallFieldBits));
    uint32_t start = reader.Read(kSmallFieldBits) + 1;
    uint32_t field = 0;
    for (uint32_t index = 1; index < kSmallCodes; ++index) {
        if (index < start || field == kSmallUnused) {
            small.lengths_[index] = 0;
        } else {
            field = reader.Read(kSmallFieldBits);
            small.lengths_[index] = static_cast<uint8_t>(field == kSmallUnused ? 0 : field);
        }
    }
    if (!small.BuildCodes()) {
        return false;
    }

    uint32_t repeatBits = 0;
    for (uint32_t rest = numCodes_ - kMinRepeat - kSmallUnused; rest != 0; rest >>= 1) {
        ++repeatBits;
    }
    uint8_t last = 0;
    uint32_t code = 0;
    while (code < numCodes_) {
        uint32_t value = small.Decode(reader);
        if (value == kInvalidSymbol) {
            return false;
        }
        if (value != 0) {
            lengths_[code++] = last = static_cast<uint8_t>(value - 1);
            continue;
        }
        uint32_t repeat = reader.Read(kSmallFieldBits) + kMinRepeat;
        if (repeat == kLongRepeat) {
            repeat += reader.Read(repeatBits);
        }
        uint32_t fill = std::min(repeat, numCodes_ - code);
        std::fill_n(lengths_.begin() + code, fill, last);
        code += fill;
    }
    return BuildCodes();
}

bool ChdHuffmanDecoder::BuildCodes()
{
    std::array<uint32_t, kMaxCodeLength + 1> next{};
    for (uint8_t length : lengths_) {
        if (length > maxBits_) {
            return false;
        }
        ++next[length];
    }
    // Longest codes take the lowest values; each shorter length starts where
    // the longer ones end, halved.
    uint32_t start = 0;
    for (uint32_t length = maxBits_; length > 0; --length) {
        uint32_t end = start + next[length];
        if ((length > 1 && end % 2 != 0) || (length == 1 && end > 2)) {
            return false;
        }
        next[length] = start;
        start = end / 2;
    }

    std::fill(lookup_.begin(), lookup_.end(), uint16_t{0});
    for (uint32_t symbol = 0; symbol < numCodes_; ++symbol) {
        uint32_t length = lengths_[symbol];
        if (length == 0) {
            continue;
        }
        uint32_t shift = maxBits_ - length;
        uint32_t code = next[length]++;
        auto first = lookup_.begin() + (size_t{code} << shift);
        std::fill_n(first, size_t{1} << shift,
                    static_cast<uint16_t>((symbol << kSymbolShift) | length));
    }
    return true;
}

} // namespace cvn
