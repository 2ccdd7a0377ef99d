// The "lzma" codec: a bare LZMA stream with neither properties nor an end
// marker. The writer always uses lc 3, lp 0, pb 2 and a dictionary no larger
// than the hunk, so those are supplied here; the hunk size ends the stream.

#include "chd/ChdCodec.h"
#include "chd/ChdError.h"

#include <lzma.h>

#include <algorithm>

namespace cvn {
namespace {

constexpr uint32_t kLiteralContextBits = 3;
constexpr uint32_t kLiteralPositionBits = 0;
constexpr uint32_t kPositionBits = 2;

class ChdLzmaCodec final : public ChdCodec
{
public:
    explicit ChdLzmaCodec(uint32_t hunkBytes)
    {
        options_.dict_size = std::max<uint32_t>(hunkBytes, LZMA_DICT_SIZE_MIN);
        options_.lc = kLiteralContextBits;
        options_.lp = kLiteralPositionBits;
        options_.pb = kPositionBits;
        options_.ext_size_low = hunkBytes;
        options_.ext_size_high = 0;
        filters_[0] = {LZMA_FILTER_LZMA1EXT, &options_};
        filters_[1] = {LZMA_VLI_UNKNOWN, nullptr};
    }
    ~ChdLzmaCodec() override { lzma_end(&stream_); }
    ChdLzmaCodec(const ChdLzmaCodec&) = delete;
    ChdLzmaCodec& operator=(const ChdLzmaCodec&) = delete;

    void Decompress(std::span<const uint8_t> source, std::span<uint8_t> hunk) override
    {
        // Re-initialising keeps the dictionary allocated by the previous hunk.
        if (lzma_raw_decoder(&stream_, filters_) != LZMA_OK) {
            throw ChdFailure(ChdError::OutOfMemory);
        }
        stream_.next_in = source.data();
        stream_.avail_in = source.size();
        stream_.next_out = hunk.data();
        stream_.avail_out = hunk.size();
        lzma_ret result = lzma_code(&stream_, LZMA_FINISH);
        if (result != LZMA_STREAM_END || stream_.avail_out != 0) {
            throw ChdFailure(ChdError::DecompressionError);
        }
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    lzma_options_lzma options_{};
    lzma_filter filters_[2]{};
};

} // namespace

std::unique_ptr<ChdCodec> MakeChdLzmaCodec(uint32_t hunkBytes)
{
    return std::make_unique<ChdLzmaCodec>(hunkBytes);
}

} // namespace cvn
