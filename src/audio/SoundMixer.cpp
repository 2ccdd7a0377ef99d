/*
 * Turns the voice controls into per-channel sample blocks and mixes them into the output.
 * ApplyVoices runs under lock_: it applies each pending voice's dirty changes to the channel with
 * the same index (start or stop, level, note, placement), renders each playing channel into its
 * own block, and clears the dirty marks. MixStereo or MixQuad then takes the same lock, sums every
 * rendered channel through its pan gains and mix factor, and clears the rendered flag so each
 * block is mixed once. Channel i is always bound to voice i, and StopChannel clears that voice's
 * active flag, which the effects side checks before freeing slots.
 */
#include "audio/SoundMixer.h"

#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/SampleFetch.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace cvn {
namespace {

constexpr uint32_t kTurnMask = 0x1FF;
constexpr uint32_t kHalfTurn = 256;
constexpr uint32_t kQuarterTurn = 128;
// Where each of the four pan gains peaks, as an offset on the pan angle.
constexpr uint32_t kGain0Offset = 64;
constexpr uint32_t kGain1Offset = 448;
constexpr uint32_t kGain2Offset = 320;
constexpr uint32_t kGain3Offset = 192;
constexpr int kQuadrantShift = 7;
constexpr uint32_t kQuadrantMask = 3;
constexpr float kStereoFold = 0.707f;
// The pan gain that feeds each float of a mixed frame: stereo left and right,
// and the four floats of the quad layout.
constexpr std::array<std::size_t, kStereoChannels> kStereoGains = {3, 0};
constexpr std::array<std::size_t, kQuadChannels> kQuadGains = {0, 2, 3, 1};

constexpr float kMaxStep = 8.0f;
constexpr float kBlockFramesFloat = static_cast<float>(kAudioBlockFrames);
constexpr std::size_t kFetchMargin = 4;
constexpr std::size_t kMaxFetch = 516;
constexpr std::size_t kFetchBufferSize = 576;
// A loop of one sample at the highest step wraps 512 times a block; more
// means a loop too short to count down (its float length may even be 0).
constexpr int kMaxLoopWraps = 1024;

constexpr float kMixScale = 32768.0f;
constexpr float kConverterLimit = 2147483648.0f;
constexpr int kOutputShift = 16;

constexpr int32_t kMaxLevel = 255;
constexpr uint8_t kMaxVolumeScaleIndex = 127;
constexpr int64_t kSemitoneRange = 36;
constexpr int32_t kFinePerSemitone = 100;

float PanGain(const std::array<float, kPanTable.entries>& pans, uint32_t angle)
{
    // Angles wrap at 512 steps per turn. Above a half turn the gain is 0, and the table is
    // mirrored about the quarter turn, so 200 reads entry 56 and 300 gives 0.
    const uint32_t a = angle & kTurnMask;
    if (a > kHalfTurn) {
        return 0.0f;
    }
    return pans[a <= kQuarterTurn ? a : kHalfTurn - a];
}

bool Finite(const std::array<float, kQuadChannels>& gains)
{
    return std::all_of(gains.begin(), gains.end(), [](float g) { return std::isfinite(g); });
}

} // namespace

float ToOutputLevel(float value)
{
    // Out-of-range values, and NaN (whose comparisons are false), become INT32_MIN. The shift by
    // 16 then gives 6553600 → 100 and INT32_MIN → -32768.
    const int32_t whole = value > -kConverterLimit && value < kConverterLimit
                              ? static_cast<int32_t>(value)
                              : INT32_MIN;
    return static_cast<float>(whole >> kOutputShift);
}

SoundMixer::SoundMixer(const AudioRom& rom, AudioMixerState& state, VoiceControlPool& voices)
    : rom_(rom), state_(state), voices_(voices)
{
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        channels_[i].index = i;
        channels_[i].voice = &voices_.Voice(i);
    }
}

void SoundMixer::ApplyVoices()
{
    std::lock_guard lock(lock_);
    const std::array<VoiceControl*, kVoiceCount>& pending = voices_.Pending();
    // Pending holds only the voices marked dirty since the last pass; each is found by the index
    // it shares with its channel.
    for (std::size_t i = 0; i < voices_.PendingCount(); ++i) {
        ApplyVoice(channels_[pending[i]->index], *pending[i]);
    }
    for (SoundChannel& channel : channels_) {
        if (channel.playing != 0) {
            Render(channel);
        }
    }
    // The marks are cleared only after every channel has rendered, so nothing applied in this pass
    // is seen twice.
    voices_.ClearDirty();
}

void SoundMixer::ApplyVoice(SoundChannel& channel, VoiceControl& voice)
{
    const SampleDescriptor& desc = rom_.Descriptor(voice.sample);
    const uint32_t dirty = voice.dirty;
    // A start or stop happens only when the request bit is the sole dirty bit; a stop returns
    // early and skips the level, note and placement steps.
    if (dirty == voice_dirty::kRequest) {
        if (voice.state == voice_state::kStopped) {
            ApplyStop(channel, desc);
            return;
        }
        StartChannel(channel, voice, desc);
    }
    if ((dirty & voice_dirty::kLevel) != 0) {
        channel.levelGain =
            channel.volumeScale *
            rom_.Levels()[static_cast<std::size_t>(std::clamp(voice.level, 0, kMaxLevel))];
    }
    if ((dirty & voice_dirty::kNote) != 0) {
        // Whole hundreds of fine tuning count as semitones. For example, note 62, fine 150 and
        // base 60 give 3 semitones plus fine index 50 from the centre, while fine -150 gives -1
        // semitone and -50.
        const int64_t semitones =
            static_cast<int64_t>(voice.note) + voice.fine / kFinePerSemitone - desc.baseNote;
        const auto semitoneIndex = static_cast<std::size_t>(
            std::clamp(semitones, -kSemitoneRange, kSemitoneRange) + kSemitoneCentre);
        const auto fineIndex =
            static_cast<std::size_t>(voice.fine % kFinePerSemitone + kFineTuneCentre);
        channel.pitch =
            rom_.Semitones()[semitoneIndex] * rom_.FineTunes()[fineIndex] * desc.pitchScale;
    }
    if ((dirty & voice_dirty::kPlacement) != 0) {
        ApplyPlacement(channel, voice, desc);
    }
    // Rate and gain are rebuilt on every apply, so a change to pitch ratio or volume alone still
    // takes effect.
    channel.rate = voice.pitchRatio * channel.pitch;
    channel.gain = voice.volume * channel.levelGain;
    if (channel.rate != 1.0f) {
        channel.flags |= channel_flag::kResampling;
    } else {
        channel.flags &= ~channel_flag::kResampling;
    }
    // A channel that loops, runs an envelope or resamples takes the interpolating path; one with
    // no flags copies samples directly.
    channel.routine = channel.flags != 0 ? RenderRoutine::Pitched : RenderRoutine::Direct;
}

void SoundMixer::ApplyStop(SoundChannel& channel, const SampleDescriptor& desc)
{
    // A leave-loop sample is not cut off by a stop: its loop is removed, so it plays on to the
    // sample's end.
    if (channel.envelopeState == EnvelopeState::LeaveLoop) {
        channel.loopStart = channel.loopEnd = -1.0f;
        channel.flags &= ~channel_flag::kLooping;
        channel.envelopeState = EnvelopeState::None;
    } else if (channel.envelopeState != EnvelopeState::None && desc.releaseRate >= 0.0f) {
        channel.flags |= channel_flag::kEnvelope;
        channel.envelopeState = EnvelopeState::Release;
        channel.envelopeRate = desc.releaseRate;
    } else {
        StopChannel(channel);
    }
}

void SoundMixer::StartChannel(SoundChannel& channel, VoiceControl& voice,
                              const SampleDescriptor& desc)
{
    channel.playing = 1;
    voice.state &= ~2;
    channel.flags = 0;
    channel.rendered = 0;
    channel.position = 0.0f;
    channel.descriptor = &desc;
    channel.start = desc.start;
    channel.end = static_cast<float>(desc.end);
    channel.envelopeState = EnvelopeState::None;
    channel.envelopeLevel = 1.0f;
    channel.priority = voice.priority;
    channel.volumeScale =
        rom_.VolumeScales()[std::min(voice.volumeScaleIndex, kMaxVolumeScaleIndex)];
    if (desc.loopStart < desc.loopEnd) {
        channel.loopStart = static_cast<float>(desc.loopStart);
        channel.loopEnd = static_cast<float>(desc.loopEnd);
        channel.flags |= channel_flag::kLooping;
    } else {
        channel.loopStart = channel.loopEnd = -1.0f;
    }
    // The attack starts at one step of its own rate and rises each block. A release rate alone
    // means Sustain without the envelope flag, so the level stays at 1 until a stop starts the
    // release.
    if (desc.attackRate >= 0.0f) {
        channel.envelopeLevel = desc.attackRate;
        channel.envelopeState = EnvelopeState::Attack;
        channel.envelopeRate = desc.attackRate;
        channel.flags |= channel_flag::kEnvelope;
    } else if (desc.releaseRate >= 0.0f) {
        channel.envelopeState = EnvelopeState::Sustain;
    } else if (desc.releaseRate == -2.0f) {
        channel.envelopeState = EnvelopeState::LeaveLoop;
    }
}

void SoundMixer::ApplyPlacement(SoundChannel& channel, const VoiceControl& voice,
                                const SampleDescriptor& desc) const
{
    const std::array<float, kPanTable.entries>& pans = rom_.Pans();
    const uint32_t pan = voice.pan;
    // Each gain's offset sits a quarter turn from the next, so every gain is heard over a half
    // turn around its own peak.
    float g0 = PanGain(pans, pan + kGain0Offset);
    float g1 = PanGain(pans, pan + kGain1Offset);
    float g2 = PanGain(pans, pan + kGain2Offset);
    float g3 = PanGain(pans, pan + kGain3Offset);
    const float d = voice.distance;
    const float radius = desc.radius;
    if (d >= 0.0f && d < radius) {
        // Near the listener the far side fills in; an endless radius counts as "at the centre".
        float u = (radius - d) / radius;
        if (!std::isfinite(u)) {
            u = 1.0f;
        }
        // The quadrant of the shifted pan picks the two far-side gains, and each is replaced by u
        // times the gain on the opposite side.
        switch (((pan + kGain0Offset) >> kQuadrantShift) & kQuadrantMask) {
        case 0:
            g1 = u * g3;
            g2 = u * g0;
            break;
        case 1:
            g2 = u * g0;
            g3 = u * g1;
            break;
        case 2:
            g3 = u * g1;
            g0 = u * g2;
            break;
        default:
            g0 = u * g2;
            g1 = u * g3;
            break;
        }
    }
    // In stereo the two gains not used by the stereo layout are folded at 0.707 into the two that
    // are, then zeroed.
    if (!state_.fourChannel.load(std::memory_order_relaxed)) {
        g3 += kStereoFold * g2;
        g0 += kStereoFold * g1;
        g1 = g2 = 0.0f;
    }
    channel.panGains = {g0, g1, g2, g3};
}

void SoundMixer::Render(SoundChannel& channel)
{
    // A channel with a non-finite or negative rate, position or gain is stopped at once instead of
    // rendering garbage.
    if (!std::isfinite(channel.rate) || channel.rate < 0.0f || !std::isfinite(channel.position) ||
        !std::isfinite(channel.gain) || !Finite(channel.panGains)) {
        StopChannel(channel);
        return;
    }
    float output = 1.0f;
    if ((channel.flags & channel_flag::kEnvelope) != 0) {
        if (!StepEnvelope(channel)) {
            return;
        }
        output = channel.envelopeLevel;
    }
    if (!std::isfinite(output)) {
        StopChannel(channel);
        return;
    }
    // The envelope level is kept per block so that the later mix can scale by it.
    channel.envelopeOutput = output;
    if (channel.routine == RenderRoutine::Pitched) {
        RenderPitched(channel);
    } else {
        RenderDirect(channel);
    }
    channel.rendered = 1;
}

bool SoundMixer::StepEnvelope(SoundChannel& channel)
{
    // A channel with no descriptor reads the descriptor at index -1.
    const SampleDescriptor& desc =
        channel.descriptor != nullptr ? *channel.descriptor : rom_.Descriptor(-1);
    switch (channel.envelopeState) {
    case EnvelopeState::Attack:
        channel.envelopeLevel += channel.envelopeRate;
        // With rate 0.25 the level goes 0.5, 0.75, 1.0 over the first renders and switches to
        // decay on the next step. A decay rate of 0 or less goes straight to the sustain level.
        if (channel.envelopeLevel > 1.0f) {
            channel.envelopeLevel = 1.0f;
            channel.envelopeState = EnvelopeState::Decay;
            channel.envelopeRate = desc.decayRate;
            if (desc.decayRate <= 0.0f) {
                channel.envelopeLevel = desc.sustainLevel;
                channel.envelopeState = EnvelopeState::Sustain;
            }
        }
        break;
    case EnvelopeState::Decay:
        channel.envelopeLevel -= channel.envelopeRate;
        if (channel.envelopeLevel <= desc.sustainLevel) {
            channel.envelopeLevel = desc.sustainLevel;
            channel.envelopeState = EnvelopeState::Sustain;
        }
        break;
    case EnvelopeState::Release:
        channel.envelopeLevel -= channel.envelopeRate;
        if (channel.envelopeLevel <= 0.0f) {
            // The block is zeroed and left unmarked, so a released channel adds nothing to the
            // mix.
            channel.samples.fill(0.0f);
            StopChannel(channel);
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

void SoundMixer::RenderPitched(SoundChannel& channel)
{
    // The step is capped at 8 source samples per frame; the fetch count grows with the rate plus a
    // margin of 4 for interpolation.
    const float step = std::min(channel.rate, kMaxStep);
    std::size_t count = kAudioBlockFrames;
    // Without resampling (rate 1 with a loop or an envelope) exactly one block of samples is
    // fetched.
    if ((channel.flags & channel_flag::kResampling) != 0) {
        count = channel.rate <= kMaxStep
                    ? static_cast<std::size_t>(kBlockFramesFloat * channel.rate) + kFetchMargin
                    : kMaxFetch;
    }
    std::array<float, kFetchBufferSize> source;
    const int64_t first = SampleIndex(channel.position);
    const float fraction = channel.position - static_cast<float>(first);
    const bool more = FetchSamples(rom_, channel, first, std::span(source.data(), count));
    // The last interpolation may look one sample past the fetch.
    source[count] = 0.0f;
    for (std::size_t i = 0; i < kAudioBlockFrames; ++i) {
        const float at = fraction + static_cast<float>(i) * step;
        const auto j = static_cast<std::size_t>(at);
        const float t = at - static_cast<float>(j);
        // Linear interpolation between neighbouring source samples; for example, at = 2.25 mixes
        // source[2] and source[3] in a 3:1 ratio.
        channel.samples[i] = source[j] + (source[j + 1] - source[j]) * t;
    }
    channel.position += kBlockFramesFloat * step;
    // When the fetch reports the sample's end, this last block is still mixed and the channel
    // stops afterwards.
    if (!more) {
        StopChannel(channel);
    }
    if ((channel.flags & channel_flag::kLooping) != 0) {
        const float length = channel.loopEnd - channel.loopStart;
        int wraps = 0;
        while (channel.position > channel.loopEnd) {
            // A loop of zero or NaN length, or one that would wrap more than 1024 times, jumps
            // straight to its start.
            if (!(length > 0.0f) || ++wraps > kMaxLoopWraps) {
                channel.position = channel.loopStart;
                break;
            }
            channel.position -= length;
        }
    }
}

void SoundMixer::RenderDirect(SoundChannel& channel)
{
    // Used only at rate 1 with no flags, so it fetches one sample per frame straight into the
    // channel's block.
    const bool more = FetchSamples(rom_, channel, SampleIndex(channel.position), channel.samples);
    channel.position += kBlockFramesFloat;
    if (!more) {
        StopChannel(channel);
    }
}

void SoundMixer::StopChannel(SoundChannel& channel)
{
    channel.playing = 0;
    if (channel.voice != nullptr) {
        // The effects side reads this cleared flag as the sign that the sound has ended.
        channel.voice->active = 0;
    }
}

float SoundMixer::MixFactor(const SoundChannel& channel) const
{
    const int64_t threshold = state_.priorityThreshold.load(std::memory_order_relaxed);
    const std::atomic<int32_t>& index =
        channel.priority < threshold ? state_.secondaryVolumeIndex : state_.mainVolumeIndex;
    return AudioMixerState::Volume(index.load(std::memory_order_relaxed)) * kMixScale *
           channel.gain * channel.envelopeOutput;
}

template <std::size_t N>
void SoundMixer::AddRenderedChannels(std::span<float> block,
                                     const std::array<std::size_t, N>& gainOfFloat)
{
    // The block is interleaved with N floats per frame, and float f of each frame uses pan gain
    // gainOfFloat[f].
    std::fill(block.begin(), block.end(), 0.0f);
    for (SoundChannel& channel : channels_) {
        if (channel.rendered == 0) {
            continue;
        }
        const float x = MixFactor(channel);
        for (std::size_t i = 0; i < kAudioBlockFrames; ++i) {
            const float sample = channel.samples[i];
            for (std::size_t f = 0; f < N; ++f) {
                block[N * i + f] += sample * channel.panGains[gainOfFloat[f]] * x;
            }
        }
        // Clearing the mark means a channel is mixed once per render, even if a mix runs twice.
        channel.rendered = 0;
    }
}

void SoundMixer::MixStereo(std::span<float, kStereoBlockFloats> block)
{
    std::lock_guard lock(lock_);
    AddRenderedChannels(block, kStereoGains);
    std::transform(block.begin(), block.end(), block.begin(), ToOutputLevel);
}

void SoundMixer::MixQuad(std::span<float, kQuadBlockFloats> block)
{
    std::lock_guard lock(lock_);
    AddRenderedChannels(block, kQuadGains);
    // Only the quad layout passes through the reverb, which runs before the output conversion.
    state_.reverb.Process(block);
    std::transform(block.begin(), block.end(), block.begin(), ToOutputLevel);
}

void SoundMixer::Reset()
{
    std::lock_guard lock(lock_);
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        SoundChannel& channel = channels_[i];
        channel.playing = 0;
        channel.rendered = 0;
        channel.routine = RenderRoutine::None;
        channel.panGains = {};
        // Only the playing state, routine, pan gains and voice binding are reset here;
        // StartChannel sets the rest on the next start.
        channel.voice = &voices_.Voice(i);
    }
}

} // namespace cvn
