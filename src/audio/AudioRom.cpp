/*
 * Builds the sound processor image by joining each low and high ROM file pair into 32-bit words.
 * On request it converts the sample descriptors and float tables out of that image. Every lookup
 * goes through ReadWord, so a pointer or address outside the image reads as 0 rather than failing.
 */
#include "audio/AudioRom.h"

#include "assets/AssetFolder.h"
#include "audio/TiFloat.h"
#include "core/LittleEndian.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cvn {
namespace {

// Files are read 64 KiB at a time, which is 32768 words per chunk.
constexpr std::size_t kReadChunkBytes = 0x10000;
constexpr std::size_t kBytesPerHalf = 2;
constexpr int kHighHalfShift = 16;

void CheckPresent(const AssetFolder& assets, std::string_view name)
{
    if (!assets.Exists(name)) {
        throw std::runtime_error("Missing Audio ROM file: " + std::string(name));
    }
}

void OpenRom(const AssetFolder& assets, std::ifstream& stream, std::string_view name)
{
    // Only badbit throws; reaching the end of a short file just shortens gcount.
    stream.exceptions(std::ios_base::badbit);
    assets.OpenFile(stream, name, std::ios_base::binary);
    if (!stream.is_open()) {
        throw std::runtime_error(fmt::format("Cannot open Audio ROM file: {}", name));
    }
    std::error_code error;
    // The size check only warns, and a failed size query is passed over.
    const std::uintmax_t size = std::filesystem::file_size(assets.GetPath(name), error);
    if (!error && size != kAudioRomFileBytes) {
        spdlog::warn("Audio ROM file {} has {} bytes, expected {}", name, size, kAudioRomFileBytes);
    }
}

// Joins the two files' 16-bit values into words until either file ends or
// the pair's half of the image is full.
void ReadPair(std::ifstream& low, std::ifstream& high, uint32_t* out)
{
    std::vector<uint8_t> lowBytes(kReadChunkBytes);
    std::vector<uint8_t> highBytes(kReadChunkBytes);
    std::size_t words = 0;
    while (words < kAudioPairWords) {
        // The first chunk wants min(65536, 0x100000 * 2) = 65536 bytes. A full 2 MiB pair takes 32
        // chunks to fill its 0x100000 words.
        const std::size_t want =
            std::min(kReadChunkBytes, (kAudioPairWords - words) * kBytesPerHalf);
        low.read(reinterpret_cast<char*>(lowBytes.data()), static_cast<std::streamsize>(want));
        high.read(reinterpret_cast<char*>(highBytes.data()), static_cast<std::streamsize>(want));
        // The shorter read decides: 40000 low bytes against 65536 high bytes give 20000 words, and
        // an odd trailing byte is dropped.
        const auto got =
            static_cast<std::size_t>(std::min(low.gcount(), high.gcount())) / kBytesPerHalf;
        for (std::size_t i = 0; i < got; ++i) {
            // A low value of 0x1234 and a high value of 0xABCD make the word 0xABCD1234.
            out[words + i] =
                ReadU16(&lowBytes[i * kBytesPerHalf]) |
                (static_cast<uint32_t>(ReadU16(&highBytes[i * kBytesPerHalf])) << kHighHalfShift);
        }
        words += got;
        // A short read means a file ended, so the rest of this pair's half stays 0.
        if (got * kBytesPerHalf < want) {
            return;
        }
    }
}

std::vector<uint32_t> LoadImage(const AssetFolder& assets)
{
    // Each pair fills its own half, so a short first pair moves nothing of the second.
    std::vector<uint32_t> image(kAudioImageWords, 0);
    for (const AudioRomPair& pair : kAudioRomPairs) {
        CheckPresent(assets, pair.lowFile);
        CheckPresent(assets, pair.highFile);
        std::ifstream low;
        std::ifstream high;
        OpenRom(assets, low, pair.lowFile);
        OpenRom(assets, high, pair.highFile);
        // The second pair's offset is 0xE00000 - 0xD00000 = 0x100000, the start of the upper half.
        ReadPair(low, high, image.data() + (pair.firstAddress - kAudioImageBase));
    }
    return image;
}

} // namespace

AudioRom::AudioRom(const AssetFolder& assets) : image_(LoadImage(assets)) {}

AudioRom::AudioRom(std::vector<uint32_t> image, uint32_t firstAddress)
    : image_(std::move(image)), firstAddress_(firstAddress)
{
}

void AudioRom::LoadSampleDescriptors()
{
    namespace w = descriptor_word;
    for (std::size_t n = 0; n < kSampleCount; ++n) {
        // Word n of the pointer table holds descriptor n's address. Its fields sit at fixed
        // offsets from that address; words 0, 6 and 11 are not read.
        const uint32_t a = ReadWord(kSamplePointerTable + static_cast<uint32_t>(n));
        const auto integer = [&](uint32_t offset) {
            // Integer fields reinterpret the word's bits as signed, and real fields go through
            // TiFloatToFloat; start stays unsigned.
            return static_cast<int32_t>(ReadWord(a + offset));
        };
        const auto real = [&](uint32_t offset) {
            return TiFloatToFloat(ReadWord(a + offset));
        };
        descriptors_[n] = SampleDescriptor{.format = integer(w::kFormat),
                                           .pitchScale = real(w::kPitchScale),
                                           .start = ReadWord(a + w::kStart),
                                           .end = integer(w::kEnd),
                                           .radius = real(w::kRadius),
                                           .loopStart = integer(w::kLoopStart),
                                           .loopEnd = integer(w::kLoopEnd),
                                           .unused9 = integer(w::kUnused9),
                                           .baseNote = integer(w::kBaseNote),
                                           .unused12 = integer(w::kUnused12),
                                           .attackRate = real(w::kAttackRate),
                                           .decayRate = real(w::kDecayRate),
                                           .sustainLevel = real(w::kSustainLevel),
                                           .releaseRate = real(w::kReleaseRate)};
    }
}

template <std::size_t N>
void AudioRom::LoadTable(const AudioRomTable& table, std::array<float, N>& out) const
{
    static_assert(N > 0);
    // Entry i is the converted word at the table's address plus i, so N consecutive words are
    // read.
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = TiFloatToFloat(ReadWord(table.address + static_cast<uint32_t>(i)));
    }
}

void AudioRom::LoadTables()
{
    LoadTable(kVolumeScaleTable, volumeScales_);
    LoadTable(kSemitoneTable, semitones_);
    LoadTable(kFineTuneTable, fineTunes_);
    LoadTable(kLevelTable, levels_);
    LoadTable(kPanTable, pans_);
}

const SampleDescriptor& AudioRom::Descriptor(int32_t sample) const
{
    // An out-of-range number, such as -1 or 256, gets one shared value-initialized descriptor.
    static const SampleDescriptor kSilent{};
    if (sample < 0 || static_cast<std::size_t>(sample) >= kSampleCount) {
        return kSilent;
    }
    return descriptors_[static_cast<std::size_t>(sample)];
}

} // namespace cvn
