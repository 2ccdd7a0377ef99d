#pragma once
// The sixteen channels and the mix. Once per block the output handler applies
// the voices with pending changes to their channels and renders 64 samples
// of every playing channel (audio thread); the output thread mixes the
// rendered blocks into a stereo or four-channel block (with reverb). One lock
// keeps a block's rendering and its mixing apart.
//
// Kept from the arcade: resampling is linear and at most 8x, the envelope steps
// once per block, and the final conversion truncates to the top 16 bits of a
// 32-bit integer, with the converter's -2^31 for values out of its range (and
// NaN). Damaged data never crashes or hangs the mix: a rate or position that is
// not finite, a negative rate or a non-finite gain stops the channel.

#include "audio/AudioFormat.h"
#include "audio/SoundChannel.h"
#include "audio/VoiceControl.h"

#include <array>
#include <mutex>
#include <span>

namespace cvn {

class AudioRom;
class AudioMixerState;

class SoundMixer
{
public:
    SoundMixer(const AudioRom& rom, AudioMixerState& state, VoiceControlPool& voices);

    // Applies the pending voices, renders every playing channel, clears the
    // voices' changes.
    void ApplyVoices();
    // One voice's changes on its channel (the caller holds the mixer lock or
    // is the only thread).
    void ApplyVoice(SoundChannel& channel, VoiceControl& voice);
    void MixStereo(std::span<float, kStereoBlockFloats> block);
    void MixQuad(std::span<float, kQuadBlockFloats> block);
    // Every channel silent and bound to its voice again.
    void Reset();

    SoundChannel& Channel(std::size_t i) { return channels_[i]; }
    const SoundChannel& Channel(std::size_t i) const { return channels_[i]; }

private:
    void StartChannel(SoundChannel& channel, VoiceControl& voice, const SampleDescriptor& desc);
    // A stop request: release, leave the loop, or stop at once.
    void ApplyStop(SoundChannel& channel, const SampleDescriptor& desc);
    void ApplyPlacement(SoundChannel& channel, const VoiceControl& voice,
                        const SampleDescriptor& desc) const;
    void Render(SoundChannel& channel);
    // False when a release ended the channel.
    bool StepEnvelope(SoundChannel& channel);
    void RenderPitched(SoundChannel& channel);
    void RenderDirect(SoundChannel& channel);
    void StopChannel(SoundChannel& channel);
    // The volume of one channel in the mix, before its pan gains.
    float MixFactor(const SoundChannel& channel) const;
    // Clears the block and adds every rendered channel into it, float f of
    // each frame through pan gain gainOfFloat[f]; the channels' blocks are taken.
    template <std::size_t N>
    void AddRenderedChannels(std::span<float> block, const std::array<std::size_t, N>& gainOfFloat);

    const AudioRom& rom_;
    AudioMixerState& state_;
    VoiceControlPool& voices_;
    // Channel i plays voice i.
    std::array<SoundChannel, kVoiceCount> channels_{};
    std::mutex lock_;
};

// The converter's result for one mixed float: the top 16 bits of its 32-bit
// integer, truncated toward zero; -2^31 (so -32768) for NaN and |v| >= 2^31.
[[nodiscard]] float ToOutputLevel(float value);

} // namespace cvn
