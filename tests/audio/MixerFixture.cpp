/*
 * Builds one shared audio image for mixer tests and wraps it in a rig that owns the ROM, mixer
 * state, voice pool and mixer. BuildMixerTestImage writes a linear pan table, then sample data at
 * fixed addresses, then one descriptor for each sample slot the header names, and fills the
 * remaining slots. MixerTestImage builds that image on its first call and hands the same one to
 * every caller. A MixerRig loads descriptors and tables before constructing the mixer over its
 * rom, state and pool. Play takes a voice from the pool and starts it, and Block collects the
 * pool's dirty voices before the mixer applies them.
 */
#include "MixerFixture.h"

#include "fixtures/TiFloatEncoder.h"

#include <limits>
#include <vector>

namespace cvn::test {
namespace {

constexpr uint32_t kRamp100Data = 0xD00000;
constexpr uint32_t kRamp1000Data = 0xD01000;
constexpr uint32_t kDcData = 0xD02000;
constexpr uint32_t kBytesData = 0xD03000;
constexpr float kPanSteps = 128.0f;

fixtures::AudioRomImage BuildMixerTestImage()
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    // Entry b holds b / 128 in the TI float encoding, so entry 64 gives a gain of 0.5.
    for (uint32_t b = 0; b < kPanTable.entries; ++b) {
        image.Patch(kPanTable.address + b,
                    fixtures::EncodeTiFloat(static_cast<float>(b) / kPanSteps));
    }
    std::vector<int16_t> ramp100(100);
    for (std::size_t i = 0; i < ramp100.size(); ++i) {
        // Sample i is 100 · i, so the last of the 100 samples is 9900, well inside int16 range.
        ramp100[i] = static_cast<int16_t>(100 * i);
    }
    image.Samples16(kRamp100Data, ramp100);
    std::vector<int16_t> ramp1000(1000);
    for (std::size_t i = 0; i < ramp1000.size(); ++i) {
        ramp1000[i] = static_cast<int16_t>(i);
    }
    image.Samples16(kRamp1000Data, ramp1000);
    image.Samples16(kDcData, std::vector<int16_t>(1000, static_cast<int16_t>(kDcValue)));
    const int8_t bytes[] = {1, -2, 3, -4, 5, -6, 7, -8};
    image.Samples8(kBytesData, bytes);

    image.Sample(kRamp100, {.start = kRamp100Data, .end = 100});
    image.Sample(kRamp100Loop,
                 {.start = kRamp100Data, .end = 100, .loopStart = 20, .loopEnd = 100});
    image.Sample(kRamp1000, {.start = kRamp1000Data, .end = 1000});
    image.Sample(kFormat2, {.format = 2, .start = kDcData, .end = 1000});
    image.Sample(kDc, {.start = kDcData, .end = 1000, .loopEnd = 1000});
    image.Sample(kDcEnvelope, {.start = kDcData,
                               .end = 1000,
                               .loopEnd = 1000,
                               .attackRate = 0.5f,
                               .decayRate = 0.125f,
                               .sustainLevel = 0.5f,
                               .releaseRate = 0.25f});
    // A float holds every integer only up to 2^24 in magnitude, so -16777217 rounds to -16777216
    // and the two loop points become equal.
    image.Sample(kZeroLengthLoop,
                 {.start = kDcData, .end = 1000, .loopStart = -16777217, .loopEnd = -16777216});
    image.Sample(
        kMinusInfinityPitch,
        {.pitchScale = -std::numeric_limits<float>::infinity(), .start = kDcData, .end = 1000});
    image.Sample(kBytes, {.format = SampleFormat8Bit, .start = kBytesData, .end = 8});
    image.Sample(kDcTinyLoop, {.start = kDcData, .end = 1000, .loopEnd = 1});
    image.FillUnusedSamples();
    return image;
}

} // namespace

const fixtures::AudioRomImage& MixerTestImage()
{
    // A function-local static: built on the first call, then shared by every later caller.
    static const fixtures::AudioRomImage image = BuildMixerTestImage();
    return image;
}

MixerRig::MixerRig(const fixtures::AudioRomImage& image)
    : rom(std::make_unique<AudioRom>(image.Image()))
{
    // Descriptors and tables are read from the image before the mixer is constructed over this
    // rom.
    rom->LoadSampleDescriptors();
    rom->LoadTables();
    mixer = std::make_unique<SoundMixer>(*rom, state, pool);
}

VoiceControl& MixerRig::Play(int sample, int32_t note)
{
    VoiceControl& voice = *pool.Allocate();
    voice.sample = sample;
    voice.volumeScaleIndex = 127;
    voice.SetLevel(255);
    voice.SetPlacement(-1.0f, 0, 1.0f);
    voice.link = 0;
    voice.active = 1;
    voice.Start(note);
    return voice;
}

void MixerRig::Block()
{
    pool.CollectDirty();
    mixer->ApplyVoices();
}

} // namespace cvn::test
