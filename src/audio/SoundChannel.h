#pragma once
// One of the mixer's sixteen channels: the playing state of the voice bound
// to it and the 64 samples it rendered for the next mixed block.

#include "audio/AudioFormat.h"
#include "audio/SampleDescriptor.h"

#include <array>
#include <cstdint>

namespace cvn {

struct VoiceControl;

namespace channel_flag {
inline constexpr uint32_t kResampling = 0x1;
inline constexpr uint32_t kLooping = 0x2;
inline constexpr uint32_t kEnvelope = 0x4;
} // namespace channel_flag

enum class EnvelopeState : int32_t
{
    None = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4,
    // At a stop, leave the loop and play to the end.
    LeaveLoop = 5,
};

enum class RenderRoutine : uint8_t
{
    None,
    Pitched,
    Direct,
};

struct SoundChannel
{
    std::size_t index = 0;
    RenderRoutine routine = RenderRoutine::None;
    const SampleDescriptor* descriptor = nullptr;
    VoiceControl* voice = nullptr;
    // A block was rendered and the mixer has not taken it yet.
    uint8_t rendered = 0;
    uint8_t playing = 0;
    uint32_t flags = 0;
    int32_t priority = 0;
    uint32_t start = 0;
    // -1 when not looping.
    float loopStart = -1.0f;
    float loopEnd = -1.0f;
    float end = 0.0f;
    // In samples from the start.
    float position = 0.0f;
    float rate = 1.0f;
    float pitch = 1.0f;
    float gain = 0.0f;
    float volumeScale = 0.0f;
    float levelGain = 0.0f;
    EnvelopeState envelopeState = EnvelopeState::None;
    float envelopeLevel = 1.0f;
    float envelopeRate = 0.0f;
    // Applied in the mix.
    float envelopeOutput = 1.0f;
    std::array<float, kQuadChannels> panGains{};
    std::array<float, kAudioBlockFrames> samples{};
};

} // namespace cvn
