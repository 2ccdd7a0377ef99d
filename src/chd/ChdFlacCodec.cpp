// The "flac" codec: the hunk as 16-bit stereo samples at 44100 Hz. One byte
// tells the sample byte order ('L' little, 'B' big); bare FLAC frames follow.
// libFLAC wants a stream header first, so one is made from the values the
// writer always uses: the block size follows from the hunk size.

#include "chd/ChdCodec.h"
#include "chd/ChdError.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace cvn {
namespace {

constexpr uint8_t kLittleEndianMarker = 'L';
constexpr uint8_t kBigEndianMarker = 'B';
constexpr uint32_t kChannels = 2;
constexpr uint32_t kSampleBits = 16;
constexpr uint64_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = kChannels * kSampleBits / 8;
// The writer's block size: a quarter of the hunk, halved down to 2048 samples.
constexpr uint32_t kMaxBlockSamples = 2048;

// "fLaC", then a last-block STREAMINFO header and its 34 bytes.
constexpr size_t kStreamHeaderBytes = 4 + 4 + 34;
constexpr uint8_t kLastStreamInfoBlock = 0x80;
constexpr uint8_t kStreamInfoBytes = 34;

uint32_t BlockSamples(uint32_t hunkBytes)
{
    uint32_t samples = hunkBytes / kFrameBytes;
    while (samples > kMaxBlockSamples) {
        samples /= 2;
    }
    return samples;
}

std::array<uint8_t, kStreamHeaderBytes> MakeStreamHeader(uint32_t blockSamples)
{
    std::array<uint8_t, kStreamHeaderBytes> header{};
    std::memcpy(header.data(), "fLaC", 4);
    header[4] = kLastStreamInfoBlock;
    header[7] = kStreamInfoBytes;
    // Minimum and maximum block size; frame sizes, sample count and MD5
    // stay 0 (unknown).
    header[8] = header[10] = static_cast<uint8_t>(blockSamples >> 8);
    header[9] = header[11] = static_cast<uint8_t>(blockSamples);
    uint64_t format =
        (kSampleRate << 44) | (uint64_t{kChannels - 1} << 41) | (uint64_t{kSampleBits - 1} << 36);
    for (size_t i = 0; i < 8; ++i) {
        header[18 + i] = static_cast<uint8_t>(format >> (56 - 8 * i));
    }
    return header;
}

class ChdFlacCodec final : public ChdCodec
{
public:
    ChdFlacCodec() : decoder_(FLAC__stream_decoder_new())
    {
        if (decoder_ == nullptr) {
            throw ChdFailure(ChdError::OutOfMemory);
        }
    }
    ~ChdFlacCodec() override { FLAC__stream_decoder_delete(decoder_); }
    ChdFlacCodec(const ChdFlacCodec&) = delete;
    ChdFlacCodec& operator=(const ChdFlacCodec&) = delete;

    void Decompress(std::span<const uint8_t> source, std::span<uint8_t> hunk) override
    {
        if (source.empty() || hunk.size() % kFrameBytes != 0 ||
            (source[0] != kLittleEndianMarker && source[0] != kBigEndianMarker)) {
            throw ChdFailure(ChdError::DecompressionError);
        }
        bigEndian_ = source[0] == kBigEndianMarker;
        streamHeader_ = MakeStreamHeader(BlockSamples(static_cast<uint32_t>(hunk.size())));
        headerLeft_ = streamHeader_;
        frames_ = source.subspan(1);
        output_ = hunk;
        written_ = 0;
        failed_ = false;

        bool decoded = Run();
        FLAC__stream_decoder_finish(decoder_);
        if (!decoded) {
            throw ChdFailure(ChdError::DecompressionError);
        }
    }

private:
    bool Run()
    {
        if (FLAC__stream_decoder_init_stream(decoder_, &ReadCallback, nullptr, nullptr, nullptr,
                                             nullptr, &WriteCallback, nullptr, &ErrorCallback,
                                             this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            return false;
        }
        while (written_ < output_.size()) {
            if (!FLAC__stream_decoder_process_single(decoder_) || failed_ ||
                FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) {
                return false;
            }
        }
        return true;
    }

    static FLAC__StreamDecoderReadStatus
    ReadCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& self = *static_cast<ChdFlacCodec*>(client);
        std::span<const uint8_t>& from = self.headerLeft_.empty() ? self.frames_ : self.headerLeft_;
        size_t count = std::min(*bytes, from.size());
        std::copy_n(from.begin(), count, buffer);
        from = from.subspan(count);
        *bytes = count;
        return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                          : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder*,
                                                        const FLAC__Frame* frame,
                                                        const FLAC__int32* const channels[],
                                                        void* client)
    {
        auto& self = *static_cast<ChdFlacCodec*>(client);
        if (frame->header.channels != kChannels || frame->header.bits_per_sample != kSampleBits) {
            self.failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        for (uint32_t i = 0; i < frame->header.blocksize && self.written_ < self.output_.size();
             ++i) {
            for (uint32_t channel = 0; channel < kChannels; ++channel) {
                auto sample = static_cast<uint16_t>(channels[channel][i]);
                uint8_t high = static_cast<uint8_t>(sample >> 8);
                uint8_t low = static_cast<uint8_t>(sample);
                self.output_[self.written_++] = self.bigEndian_ ? high : low;
                self.output_[self.written_++] = self.bigEndian_ ? low : high;
            }
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus,
                              void* client)
    {
        static_cast<ChdFlacCodec*>(client)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_;
    std::array<uint8_t, kStreamHeaderBytes> streamHeader_{};
    std::span<const uint8_t> headerLeft_;
    std::span<const uint8_t> frames_;
    std::span<uint8_t> output_;
    size_t written_ = 0;
    bool bigEndian_ = false;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<ChdCodec> MakeChdFlacCodec()
{
    return std::make_unique<ChdFlacCodec>();
}

} // namespace cvn
