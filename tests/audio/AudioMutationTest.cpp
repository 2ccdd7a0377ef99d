// Thousands of randomly damaged audio images: pointers, formats, sample
// bounds, loop points and floats (minus infinity, huge, denormal) in the
// descriptors and the tables. Sixteen voices with random settings play each
// for 200 blocks: no crash, no hang, and every mixed value stays a finite
// 16-bit level.

#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"

#include "fixtures/SampleAudioSet.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace cvn {
namespace {

// Each round seeds its Damager with the round number, so a failing round can be reproduced from
// that number alone.
constexpr int kImages = 2000;
constexpr int kBlocks = 200;
// Blocks 24, 49, 74 and so on each stop or re-randomise one voice.
constexpr int kChangeEvery = 25;
constexpr int kMaxDamagesPerImage = 6;
// The kit's descriptors and a few beyond them.
constexpr int kDamagedSamples = 8;
// Each round plays a window of the image that holds the samples, the
// descriptors, the pointer table and the tables (copying the whole image
// thousands of times would be most of the test's time).
constexpr uint32_t kWindowStart = fixtures::kSampleWindowStart;
constexpr uint32_t kWindowEnd = fixtures::kSampleWindowEnd;
// The Damager works with absolute image addresses and turns them into window indices by
// subtracting kWindowStart, so every address it writes must lie inside the window.
constexpr uint32_t kWindowWords = fixtures::kSampleWindowWords;

// Raw 32-bit patterns, written as they stand into the float fields of descriptors and tables.
constexpr uint32_t kFloatEdges[] = {
    0x7F800000, // minus infinity
    0x7F000000, // 2^127
    0x7F7FFFFF, // just above minus infinity
    0x80000000, // 0
    0x81000003, // a rounded denormal
    0xFF800000, // -1
    0x00800000, // -2
    0x01000000, // 2
    0xF0000000, // 2^-16
};

// Boundary integers, including the neighbours of 1 << 24 and both ends of int32_t, written into
// the end, loop and base-note fields.
constexpr int32_t kIntegerEdges[] = {
    0, 1, -1, 2, 3, 4, 64, 500, 1 << 24, (1 << 24) + 1, -(1 << 24) - 1, INT_MAX, INT_MIN, 0x7FFFFF,
};

// A single mt19937 supplies every pick for one image: the damage, the voice settings and the
// mid-run changes all come from it in call order. Adding or removing a call shifts every later
// value for that seed.
class Damager
{
public:
    explicit Damager(uint32_t seed) : random_(seed) {}

    void Damage(std::vector<uint32_t>& image)
    {
        // uniform_int_distribution includes both bounds, so each image gets 1 to 6 damages.
        const int damages = Pick(1, kMaxDamagesPerImage);
        for (int i = 0; i < damages; ++i) {
            DamageOnce(image);
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    float PickFloat(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }
    uint32_t Word() { return static_cast<uint32_t>(random_()); }
    template <typename T, std::size_t N> T OneOf(const T (&values)[N])
    {
        return values[static_cast<std::size_t>(Pick(0, static_cast<int>(N) - 1))];
    }

private:
    void Set(std::vector<uint32_t>& image, uint32_t address, uint32_t value)
    {
        image[address - kWindowStart] = value;
    }

    // Reads the sample's entry in the pointer table, which is the absolute address of its
    // descriptor.
    uint32_t Descriptor(const std::vector<uint32_t>& image, int sample)
    {
        return image[kSamplePointerTable + static_cast<uint32_t>(sample) - kWindowStart];
    }

    void DamageOnce(std::vector<uint32_t>& image)
    {
        namespace w = descriptor_word;
        const int sample = Pick(0, kDamagedSamples - 1);
        const uint32_t descriptor = Descriptor(image, sample);
        // True when the whole descriptor of kWords words fits inside the window. A descriptor
        // starting at kWindowStart + kWindowWords - kWords passes, and one word later fails. The
        // >= test comes first so the unsigned subtraction cannot wrap.
        const bool inImage =
            descriptor >= kWindowStart && descriptor - kWindowStart <= kWindowWords - w::kWords;
        // Seven choices, with 6 falling to default. Every choice except 0 and 5 writes only
        // through a descriptor that fits in the window and otherwise does nothing, so an image may
        // end up with fewer damages than were picked.
        switch (Pick(0, 6)) {
        // Redirecting a pointer can make later damages in the same image find their descriptor out
        // of the window and skip it.
        case 0: {
            // A pointer anywhere: outside the image, into samples, into the pointer table.
            const uint32_t targets[] = {Word(),         0,
                                        0xFFFFFFF0,     kSamplePointerTable - 3,
                                        kWindowStart,   kWindowStart - 2,
                                        kWindowEnd - 5, fixtures::kKitDescriptors + 3};
            Set(image, kSamplePointerTable + static_cast<uint32_t>(sample), OneOf(targets));
            break;
        }
        case 1:
            if (inImage) {
                // Format values from -1 to 5.
                Set(image, descriptor + w::kFormat, static_cast<uint32_t>(Pick(-1, 5)));
            }
            break;
        case 2:
            if (inImage) {
                const uint32_t fields[] = {w::kEnd, w::kLoopStart, w::kLoopEnd, w::kBaseNote};
                Set(image, descriptor + OneOf(fields), static_cast<uint32_t>(OneOf(kIntegerEdges)));
            }
            break;
        case 3:
            if (inImage) {
                const uint32_t fields[] = {w::kPitchScale, w::kRadius,       w::kAttackRate,
                                           w::kDecayRate,  w::kSustainLevel, w::kReleaseRate};
                Set(image, descriptor + OneOf(fields), OneOf(kFloatEdges));
            }
            break;
        case 4:
            if (inImage) {
                const uint32_t starts[] = {Word(), 0, kWindowEnd - 1, kWindowStart - 1,
                                           kSamplePointerTable};
                Set(image, descriptor + w::kStart, OneOf(starts));
            }
            break;
        // Writes a float pattern into one entry, chosen within its table's size, of one of the
        // five tables.
        case 5: {
            const AudioRomTable tables[] = {kVolumeScaleTable, kSemitoneTable, kFineTuneTable,
                                            kLevelTable, kPanTable};
            const AudioRomTable table = OneOf(tables);
            const auto entry = static_cast<uint32_t>(Pick(0, static_cast<int>(table.entries) - 1));
            Set(image, table.address + entry, OneOf(kFloatEdges));
            break;
        }
        default:
            if (inImage) {
                Set(image, descriptor + static_cast<uint32_t>(Pick(0, w::kWords - 1)), Word());
            }
            break;
        }
    }

    std::mt19937 random_;
};

// Sample indices -1, 300 and 255 lie beyond the damaged descriptors. Ratios include 0, negative
// and huge values, each jittered by 0.9 to 1.1. Distances include -1 and 1e30, levels and fine
// values run to ±300, and the start value ranges from -50 to 200.
void Randomise(Damager& d, VoiceControl& voice)
{
    const int samples[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 300, 255};
    const float ratios[] = {1.0f, 0.5f, 2.0f, 10.0f, 0.0f, 1e-6f, 1e9f, -1.0f, 1.4983f};
    const float distances[] = {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f};
    voice.sample = d.OneOf(samples);
    voice.volumeScaleIndex = static_cast<uint8_t>(d.Pick(0, 255));
    voice.priority = d.Pick(0, 300);
    voice.SetLevel(d.Pick(-300, 300));
    voice.SetFine(d.Pick(-300, 300));
    voice.SetPitchRatio(d.OneOf(ratios) * d.PickFloat(0.9f, 1.1f));
    voice.SetPlacement(d.OneOf(distances), static_cast<uint32_t>(d.Pick(0, 1023)),
                       d.PickFloat(0.0f, 2.0f));
    voice.link = 0;
    voice.active = 1;
    voice.Start(d.Pick(-50, 200));
}

// For each round: damage a fresh copy of the base window, build the ROM, and load its descriptors
// and tables from the damaged data. Even rounds mix four channels and odd rounds mix stereo, with
// a random reverb preset from 0 to 12. All 16 voices are randomised, then 200 blocks are mixed and
// every value is checked.
TEST(AudioMutation, DamagedImagesNeverCrashHangOrMixAnythingButLevels)
{
    test::LogCapture log;
    const std::vector<uint32_t> base = fixtures::SampleAudioWindow();
    for (int round = 0; round < kImages; ++round) {
        Damager d(static_cast<uint32_t>(round));
        std::vector<uint32_t> image = base;
        d.Damage(image);
        AudioRom rom(std::move(image), kWindowStart);
        rom.LoadSampleDescriptors();
        rom.LoadTables();
        AudioMixerState state;
        state.fourChannel = round % 2 == 0;
        state.reverb.Select(d.Pick(0, 12));
        VoiceControlPool pool;
        SoundMixer mixer(rom, state, pool);
        for (std::size_t v = 0; v < kVoiceCount; ++v) {
            // Sixteen Allocate calls on a fresh pool fill all kVoiceCount voices.
            Randomise(d, *pool.Allocate());
        }
        std::array<float, kQuadBlockFloats> quad{};
        std::array<float, kStereoBlockFloats> stereo{};
        for (int block = 0; block < kBlocks; ++block) {
            if (block % kChangeEvery == kChangeEvery - 1) {
                // Picks one of the 16 voices to stop or re-randomise.
                VoiceControl& voice = pool.Voice(static_cast<std::size_t>(d.Pick(0, 15)));
                if (d.Pick(0, 1) == 0) {
                    voice.Stop();
                } else {
                    Randomise(d, voice);
                }
            }
            // Run every block, so the change just made reaches the mixer before mixing.
            pool.CollectDirty();
            mixer.ApplyVoices();
            // Points at whichever block was just mixed, for the range check below.
            const std::span<float> out =
                state.fourChannel ? std::span<float>(quad) : std::span<float>(stereo);
            if (state.fourChannel) {
                mixer.MixQuad(quad);
            } else {
                mixer.MixStereo(stereo);
            }
            for (float value : out) {
                ASSERT_TRUE(std::isfinite(value) && value >= -32768.0f && value <= 32767.0f)
                    << "round " << round << " block " << block << " value " << value;
            }
        }
        // Emptied each round so messages do not pile up over 2000 rounds.
        log.Clear();
    }
}

} // namespace
} // namespace cvn
