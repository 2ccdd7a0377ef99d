#include "chd/ChdCodec.h"

#include "chd/ChdError.h"

namespace cvn {

std::unique_ptr<ChdCodec> MakeChdCodec(uint32_t fourCc, uint32_t hunkBytes)
{
    switch (fourCc) {
    case kChdCodecZlib:
        return MakeChdZlibCodec();
    case kChdCodecLzma:
        return MakeChdLzmaCodec(hunkBytes);
    case kChdCodecHuffman:
        return MakeChdHuffmanCodec();
    case kChdCodecFlac:
        return MakeChdFlacCodec();
    default:
        throw ChdFailure(ChdError::UnsupportedCodec);
    }
}

} // namespace cvn
