// The "huff" codec: a Huffman code over byte values, its code lengths at the
// front of the stream, then one code per byte of the hunk.

#include "chd/ChdCodec.h"
#include "chd/ChdError.h"
#include "chd/ChdHuffman.h"

namespace cvn {
namespace {

constexpr uint32_t kByteValues = 256;
constexpr uint32_t kMaxCodeBits = 16;

class ChdHuffmanCodec final : public ChdCodec
{
public:
    void Decompress(std::span<const uint8_t> source, std::span<uint8_t> hunk) override
    {
        ChdBitReader reader(source);
        if (!decoder_.ImportTreeHuffman(reader)) {
            throw ChdFailure(ChdError::DecompressionError);
        }
        for (uint8_t& byte : hunk) {
            uint32_t symbol = decoder_.Decode(reader);
            if (symbol == ChdHuffmanDecoder::kInvalidSymbol) {
                throw ChdFailure(ChdError::DecompressionError);
            }
            byte = static_cast<uint8_t>(symbol);
        }
        if (reader.Overrun()) {
            throw ChdFailure(ChdError::DecompressionError);
        }
    }

private:
    ChdHuffmanDecoder decoder_{kByteValues, kMaxCodeBits};
};

} // namespace

std::unique_ptr<ChdCodec> MakeChdHuffmanCodec()
{
    return std::make_unique<ChdHuffmanCodec>();
}

} // namespace cvn
