// The audio ROM's tables and sound programs: the input patches a window of
// the sample set's image (fuzz/FuzzInputs.h): descriptors, the pointer table,
// the five tables, sample data and the programs the music commands start. The
// image is loaded, one command starts a sequence and another comes halfway;
// the sequencer steps a bounded number of ticks with its voices mixed. The
// audio code throws nothing for bad data (unreadable addresses read 0), so
// nothing is caught; every mixed value must be a finite 16-bit level.

#include "FuzzInputs.h"
#include "FuzzSupport.h"

#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/MusicCommands.h"
#include "audio/MusicSequencer.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"
#include "fixtures/SampleAudioSet.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Four ticks of 4 ms to a mixed block; 240 ticks, about a second of sound.
constexpr int kTicks = 240;
constexpr int kTicksPerBlock = 4;
constexpr std::size_t kMaxPatches = 512;

const std::vector<std::uint32_t>& BaseWindow()
{
    static const std::vector<std::uint32_t> window = cvn::fixtures::SampleAudioWindow();
    return window;
}

void Send(cvn::MusicSequencer& sequencer, std::uint8_t code)
{
    cvn::AudioCommand command;
    command.code = static_cast<std::uint16_t>(code % cvn::kMusicCommandCount);
    sequencer.Handle(command);
}

void CheckLevels(std::span<const float> block)
{
    for (const float value : block) {
        if (!(std::isfinite(value) && value >= -32768.0f && value <= 32767.0f)) {
            std::fprintf(stderr, "mixed value %g is not a 16-bit level\n", value);
            std::abort();
        }
    }
}

} // namespace

void cvn::fuzz::Prepare()
{
    static_cast<void>(BaseWindow());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    if (size < fuzz::kAudioHeaderBytes) {
        return 0;
    }
    std::vector<std::uint32_t> window = BaseWindow();
    std::size_t patches = 0;
    for (std::size_t at = fuzz::kAudioHeaderBytes;
         at + fuzz::kAudioPatchBytes <= size && patches < kMaxPatches;
         at += fuzz::kAudioPatchBytes, ++patches) {
        const std::uint32_t word = (data[at] | std::uint32_t{data[at + 1]} << 8) % window.size();
        window[word] = fuzz::InputU32({data, size}, at + 2);
    }
    AudioRom rom(std::move(window), fixtures::kSampleWindowStart);
    rom.LoadSampleDescriptors();
    rom.LoadTables();
    AudioMixerState state;
    state.fourChannel = (data[2] & 1) != 0;
    state.reverb.Select(data[2] >> 4);
    VoiceControlPool voices;
    SoundMixer mixer(rom, state, voices);
    MusicSequencer sequencer(rom, voices);
    std::array<float, kQuadBlockFloats> quad{};
    std::array<float, kStereoBlockFloats> stereo{};
    Send(sequencer, data[0]);
    for (int tick = 0; tick < kTicks; ++tick) {
        if (tick == kTicks / 2) {
            Send(sequencer, data[1]);
        }
        sequencer.Step(tick);
        if (tick % kTicksPerBlock == kTicksPerBlock - 1) {
            voices.CollectDirty();
            mixer.ApplyVoices();
            if (state.fourChannel) {
                mixer.MixQuad(quad);
                CheckLevels(quad);
            } else {
                mixer.MixStereo(stereo);
                CheckLevels(stereo);
            }
        }
    }
    return 0;
}
