#pragma once
// A mixer on a small hand-made audio image whose samples make every rendered
// value easy to work out: ramps whose value is their index times a step, a
// constant "DC" sample and a few damaged descriptors. The pan table is linear
// (entry b is b/128), so a gain tells where it came from.

#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"

#include "fixtures/AudioRomImage.h"

#include <memory>

namespace cvn::test {

inline constexpr int kRamp100 = 0;     // 16-bit, value 100·i, 100 samples, one-shot
inline constexpr int kRamp100Loop = 1; // the same, looping 20..100
inline constexpr int kRamp1000 = 2;    // 16-bit, value i, 1000 samples, one-shot
inline constexpr int kFormat2 = 3;     // an unsupported format
inline constexpr int kDc = 4;          // 16-bit, 1000 everywhere, looping 0..1000
inline constexpr int kDcEnvelope = 5; // kDc with attack 0.5, decay 0.125, sustain 0.5, release 0.25
inline constexpr int kZeroLengthLoop = 6; // loop points whose floats are equal
inline constexpr int kMinusInfinityPitch = 7;
inline constexpr int kBytes = 8;      // 8-bit 1, -2, 3, -4, 5, -6, 7, -8, one-shot
inline constexpr int kDcTinyLoop = 9; // kDc looping 0..1
inline constexpr float kDcValue = 1000.0f;

// Built once; copy it to damage it.
const fixtures::AudioRomImage& MixerTestImage();

struct MixerRig
{
    explicit MixerRig(const fixtures::AudioRomImage& image = MixerTestImage());

    // A voice started at full level and volume scale, pan 0, no distance.
    VoiceControl& Play(int sample, int32_t note = 60);
    // The output handler's step: collect the changes, apply, render.
    void Block();

    std::unique_ptr<AudioRom> rom;
    AudioMixerState state;
    VoiceControlPool pool;
    std::unique_ptr<SoundMixer> mixer;
};

} // namespace cvn::test
