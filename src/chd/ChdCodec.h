#pragma once
// The hunk codecs of CHD hard-disk images. Each turns one stored hunk back
// into exactly one hunk of bytes and throws ChdFailure (DecompressionError)
// when the stored bytes do not decode to exactly that.

#include <cstdint>
#include <memory>
#include <span>

namespace cvn {

constexpr uint32_t ChdFourCc(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

inline constexpr uint32_t kChdCodecZlib = ChdFourCc("zlib");
inline constexpr uint32_t kChdCodecLzma = ChdFourCc("lzma");
inline constexpr uint32_t kChdCodecHuffman = ChdFourCc("huff");
inline constexpr uint32_t kChdCodecFlac = ChdFourCc("flac");

class ChdCodec
{
public:
    virtual ~ChdCodec() = default;
    virtual void Decompress(std::span<const uint8_t> source, std::span<uint8_t> hunk) = 0;
};

// The codec for a header's FourCC; throws ChdFailure (UnsupportedCodec) for
// any other, such as the CD-ROM codecs or zstd.
std::unique_ptr<ChdCodec> MakeChdCodec(uint32_t fourCc, uint32_t hunkBytes);

std::unique_ptr<ChdCodec> MakeChdZlibCodec();
std::unique_ptr<ChdCodec> MakeChdLzmaCodec(uint32_t hunkBytes);
std::unique_ptr<ChdCodec> MakeChdHuffmanCodec();
std::unique_ptr<ChdCodec> MakeChdFlacCodec();

} // namespace cvn
