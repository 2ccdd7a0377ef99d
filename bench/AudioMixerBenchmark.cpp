// The mixer's cost per output block, for the record: the output handler's
// ApplyVoices and the output thread's RenderBlock with 16 looped, pitched
// voices of both sample formats with envelopes and the reverb held active.
// realtime_factor is audio time produced per second of one core; the goal is
// at least 200.

#include "audio/AudioMixerState.h"
#include "audio/AudioOutput.h"
#include "audio/AudioRom.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"
#include "fixtures/SampleAudioSet.h"
#include "fixtures/TiFloatEncoder.h"

#include <benchmark/benchmark.h>

#include <array>

namespace cvn {
namespace {

constexpr double kBlockSeconds = static_cast<double>(kAudioBlockFrames) / kAudioSampleRate;
constexpr int kReverbPreset = 1;
constexpr int kSemitoneSpread = 12;
constexpr int kFineStep = 7;
constexpr uint32_t kPanStep = 32;

// The kit's two looped sines, given an envelope that never ends.
fixtures::AudioRomImage EnvelopedSines()
{
    fixtures::AudioRomImage image = fixtures::SampleAudioImage();
    for (int sample : {fixtures::kKitSine16, fixtures::kKitSine8}) {
        const uint32_t descriptor =
            fixtures::kKitDescriptors + static_cast<uint32_t>(sample) * descriptor_word::kWords;
        image.Patch(descriptor + descriptor_word::kAttackRate, fixtures::EncodeTiFloat(0.01f));
        image.Patch(descriptor + descriptor_word::kDecayRate, fixtures::EncodeTiFloat(0.001f));
        image.Patch(descriptor + descriptor_word::kSustainLevel, fixtures::EncodeTiFloat(0.8f));
        image.Patch(descriptor + descriptor_word::kReleaseRate, fixtures::EncodeTiFloat(0.1f));
    }
    return image;
}

void MixBlock(benchmark::State& state)
{
    AudioRom rom(EnvelopedSines().Image());
    rom.LoadSampleDescriptors();
    rom.LoadTables();
    AudioMixerState mixerState;
    mixerState.fourChannel = true;
    mixerState.reverb.Select(kReverbPreset);
    VoiceControlPool voices;
    SoundMixer mixer(rom, mixerState, voices);
    AudioOutput output(mixerState, mixer);
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        VoiceControl& voice = *voices.Allocate();
        voice.sample = i % 2 == 0 ? fixtures::kKitSine16 : fixtures::kKitSine8;
        voice.volumeScaleIndex = 127;
        voice.SetLevel(200);
        voice.SetFine(static_cast<int32_t>(i) * kFineStep);
        voice.SetPlacement(-1.0f, static_cast<uint32_t>(i) * kPanStep, 1.0f);
        voice.link = 0;
        voice.active = 1;
        voice.Start(fixtures::kKitBaseNote - kSemitoneSpread / 2 +
                    static_cast<int32_t>(i) % kSemitoneSpread);
    }
    std::array<float, kStereoBlockFloats> block{};
    std::size_t changed = 0;
    for (auto _ : state) {
        // The engines change a voice or so per block.
        const std::size_t voice = changed++;
        voices.Voice(voice % kVoiceCount)
            .SetPitchRatio(1.0f + 0.01f * static_cast<float>(voice % 8));
        voices.CollectDirty();
        mixer.ApplyVoices();
        output.RenderBlock(block);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(MixBlock);

} // namespace
} // namespace cvn

BENCHMARK_MAIN();
