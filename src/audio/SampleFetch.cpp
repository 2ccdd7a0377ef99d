/*
 * Reads a channel's source samples from the audio ROM into a float buffer. FetchSamples picks a
 * per-format word reader by the descriptor's format and passes it to Fetch as a template argument.
 * Fetch walks the sample index in runs that end at the block end or the channel's limit, and wraps
 * to the loop start or zero-fills once the limit is reached.
 */
#include "audio/SampleFetch.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

// Keeps the float well below the int64 range before the cast, so the conversion cannot overflow.
constexpr float kIndexLimit = 4.0e18f;
constexpr int kHighHalfShift = 16;
constexpr uint32_t kHalfMask = 0xFFFF;
constexpr int kBytesPerWordShift = 2;
constexpr int kHalvesPerWordShift = 1;
constexpr uint32_t kByteInWordMask = 3;
constexpr int kBitsPerByte = 8;
constexpr uint32_t kTopByteShift = 24;
constexpr float kByteScale = 256.0f;

float Sample16(const AudioRom& rom, uint32_t start, int64_t k)
{
    // Two samples per word: k = 5 reads word start + 2 and, being odd, its low half.
    const uint32_t word = rom.ReadWord(
        start + static_cast<uint32_t>(static_cast<uint64_t>(k >> kHalvesPerWordShift)));
    const uint32_t half = (k & 1) == 0 ? word >> kHighHalfShift : word & kHalfMask;
    // The int16_t cast makes the half signed: 0xFFFF becomes -1.
    return static_cast<float>(static_cast<int16_t>(half));
}

float Sample8(const AudioRom& rom, uint32_t start, int64_t k)
{
    const uint32_t word =
        rom.ReadWord(start + static_cast<uint32_t>(static_cast<uint64_t>(k >> kBytesPerWordShift)));
    // Four samples per word, top byte first: k & 3 = 0 shifts by 24 and k & 3 = 3 shifts by 0.
    const uint32_t shift =
        kTopByteShift - kBitsPerByte * (static_cast<uint32_t>(k) & kByteInWordMask);
    // The signed byte times 256 lands in the same range as 16-bit samples.
    return static_cast<float>(static_cast<int8_t>(word >> shift)) * kByteScale;
}

template <float (*Read)(const AudioRom&, uint32_t, int64_t)>
bool Fetch(const AudioRom& rom, const SoundChannel& channel, int64_t first, std::span<float> out)
{
    const bool looping = (channel.flags & channel_flag::kLooping) != 0;
    // A looping channel stops at its loop end and any other channel stops at its end.
    const int64_t limit = SampleIndex(looping ? channel.loopEnd : channel.end);
    const int64_t loopStart = SampleIndex(channel.loopStart);
    const int64_t loopLength = limit - loopStart;
    int64_t index = first;
    std::size_t k = 0;
    while (k < out.size()) {
        if (index >= limit) {
            // A channel that does not loop, or a loop of zero or negative length, ends here with
            // the rest of the block silent.
            if (!looping || loopLength <= 0) {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(k), out.end(), 0.0f);
                return false;
            }
            // Carries the overshoot into the loop: with limit 100, loop start 40 and index 105,
            // reading resumes at 40 + 5 % 60 = 45.
            index = loopStart + (index - limit) % loopLength;
        }
        // Each run stops at whichever comes first, the buffer's end or the limit, so the wrap
        // check runs at most once per run.
        const auto run = static_cast<std::size_t>(
            std::min<int64_t>(static_cast<int64_t>(out.size() - k), limit - index));
        for (std::size_t i = 0; i < run; ++i) {
            out[k + i] = Read(rom, channel.start, index + static_cast<int64_t>(i));
        }
        k += run;
        index += static_cast<int64_t>(run);
    }
    return true;
}

} // namespace

int64_t SampleIndex(float position)
{
    // Rounds toward minus infinity, so -0.5 becomes -1 rather than 0.
    return static_cast<int64_t>(std::floor(std::clamp(position, -kIndexLimit, kIndexLimit)));
}

bool FetchSamples(const AudioRom& rom, const SoundChannel& channel, int64_t first,
                  std::span<float> out)
{
    // A channel with no descriptor plays as silence and keeps running.
    switch (channel.descriptor != nullptr ? channel.descriptor->format : SampleFormatSilence) {
    case SampleFormatSilence:
        std::fill(out.begin(), out.end(), 0.0f);
        return true;
    case SampleFormat16Bit:
        return Fetch<Sample16>(rom, channel, first, out);
    case SampleFormat8Bit:
        return Fetch<Sample8>(rom, channel, first, out);
    default:
        spdlog::error("Unsupported audio format");
        std::fill(out.begin(), out.end(), 0.0f);
        return false;
    }
}

} // namespace cvn
