// The "zlib" codec: a raw deflate stream without the zlib wrapper.

#include "chd/ChdCodec.h"
#include "chd/ChdError.h"

#include <zlib.h>

#include <limits>

namespace cvn {
namespace {

class ChdZlibCodec final : public ChdCodec
{
public:
    // Each codec keeps one inflate state, which is reset for each hunk rather than rebuilt.
    ChdZlibCodec()
    {
        // Negative window bits: no zlib header or trailer around the data.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw ChdFailure(ChdError::OutOfMemory);
        }
    }
    ~ChdZlibCodec() override { inflateEnd(&stream_); }
    ChdZlibCodec(const ChdZlibCodec&) = delete;
    ChdZlibCodec& operator=(const ChdZlibCodec&) = delete;

    void Decompress(std::span<const uint8_t> source, std::span<uint8_t> hunk) override
    {
        // avail_in is a uInt, so a longer source could not be passed in whole.
        if (source.size() > std::numeric_limits<uInt>::max() || inflateReset(&stream_) != Z_OK) {
            throw ChdFailure(ChdError::DecompressionError);
        }
        stream_.next_in = const_cast<Bytef*>(source.data());
        stream_.avail_in = static_cast<uInt>(source.size());
        stream_.next_out = hunk.data();
        stream_.avail_out = static_cast<uInt>(hunk.size());
        int result = inflate(&stream_, Z_FINISH);
        // Any of these results is accepted once the hunk is full. The deciding check is avail_out,
        // so a stream that ends short fails, and one that fills the hunk without reaching its end
        // passes.
        bool decoded = result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR;
        if (!decoded || stream_.avail_out != 0) {
            throw ChdFailure(ChdError::DecompressionError);
        }
    }

private:
    z_stream stream_{};
};

} // namespace

// Each call makes a separate codec with its own inflate state.
std::unique_ptr<ChdCodec> MakeChdZlibCodec()
{
    return std::make_unique<ChdZlibCodec>();
}

} // namespace cvn
