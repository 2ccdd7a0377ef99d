// Voices applied to channels and channels rendered and mixed, worked out by
// hand on the small test image of MixerFixture.h.
#include "MixerFixture.h"

#include "audio/AudioOutput.h"
#include "audio/VolumeTable.h"

#include "fixtures/TiFloatEncoder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace cvn {
namespace {

using test::kDcValue;
using test::MixerRig;

// These inputs drive the converter and the damaged-data cases below.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Voices, SettersMarkTheirChanges)
{
    VoiceControl voice;
    // The pairs fit value & 255 for non-negative input and ~value & 255 for negative input: 300
    // gives 44 and -2 gives 1.
    const std::pair<int32_t, int32_t> levels[] = {{0, 0},  {255, 255}, {300, 44},
                                                  {-1, 0}, {-2, 1},    {-256, 255}};
    for (auto [value, level] : levels) {
        voice.SetLevel(value);
        EXPECT_EQ(voice.level, level) << value;
    }
    // The pan keeps 9 bits, so 513 becomes 1.
    voice.SetPan(513);
    EXPECT_EQ(voice.pan, 1u);
    EXPECT_EQ(voice.dirty, voice_dirty::kLevel | voice_dirty::kPan);
    voice.SetPlacement(2.0f, 0x3FF, 0.5f);
    EXPECT_EQ(voice.pan, 0x1FFu);
    EXPECT_EQ(voice.dirty & voice_dirty::kPlacement, voice_dirty::kPlacement);
    // Stopping a voice that was never started sets no stop request.
    voice.Stop();
    EXPECT_NE(voice.dirty, voice_dirty::kRequest) << "a stopped voice gets no stop request";
    voice.Start(64);
    EXPECT_EQ(voice.state, voice_state::kStartRequested);
    // Start leaves only the request bit, dropping the level, pan and placement bits set above.
    EXPECT_EQ(voice.dirty, voice_dirty::kRequest);
    voice.Stop();
    EXPECT_EQ(voice.state, voice_state::kStopped);
}

TEST(Voices, ThePoolHandsOutFreshVoicesAndListsTheChangedAttachedOnes)
{
    VoiceControlPool pool;
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        VoiceControl* voice = pool.Allocate();
        ASSERT_NE(voice, nullptr);
        // Voices are handed out in index order, each with level 100 and detached.
        EXPECT_EQ(voice->index, i);
        EXPECT_EQ(voice->level, 100);
        EXPECT_EQ(voice->link, kVoiceDetached);
    }
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.FindFree(), -1);
    pool.Voice(3).Release();
    EXPECT_EQ(pool.FindFree(), 3);
    pool.Voice(3).SetLevel(7);
    pool.Voice(5).SetLevel(7);
    pool.Voice(5).link = 0;
    // Voice 9 is linked but unchanged and voice 3 changed but detached, so only voice 5 qualifies
    // for the pending list.
    pool.Voice(9).link = 0;
    pool.CollectDirty();
    ASSERT_EQ(pool.PendingCount(), 1u) << "detached or unchanged voices are not listed";
    EXPECT_EQ(pool.Pending()[0], &pool.Voice(5));
    pool.ClearDirty();
    EXPECT_EQ(pool.Voice(5).dirty, 0u);
    // ClearDirty clears only the listed voices, so the detached voice 3 keeps its level bit until
    // Reset.
    EXPECT_EQ(pool.Voice(3).dirty, voice_dirty::kLevel);
    pool.Reset();
    EXPECT_EQ(pool.FindFree(), 0);
    EXPECT_EQ(pool.Voice(3).dirty, 0u);
}

TEST(Mixer, AOneShotSampleStopsAtItsEndAndClearsTheVoicesActiveField)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kRamp100);
    rig.Block();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    EXPECT_EQ(channel.routine, RenderRoutine::Direct);
    EXPECT_EQ(voice.state, voice_state::kPlaying);
    // The ramp holds 100 times the frame number, so the last value of the first block is frame 63.
    EXPECT_EQ(channel.samples[63], 6300.0f);
    rig.Block();
    EXPECT_EQ(channel.samples[35], 9900.0f);
    // The sample ends after frame 99, so the rest of the second block is zero.
    EXPECT_EQ(channel.samples[36], 0.0f);
    EXPECT_EQ(channel.playing, 0);
    EXPECT_EQ(channel.rendered, 1) << "the tail is still mixed";
    EXPECT_EQ(voice.active, 0);
}

TEST(Mixer, ALoopWrapsToItsStart)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kRamp100Loop);
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    rig.Block();
    EXPECT_EQ(channel.routine, RenderRoutine::Pitched) << "looping always resamples";
    EXPECT_EQ(channel.position, 64.0f);
    rig.Block();
    EXPECT_EQ(channel.samples[35], 9900.0f);
    // After frame 99 the loop restarts at frame 20, which is the value 2000 at index 36.
    EXPECT_EQ(channel.samples[36], 2000.0f);
    EXPECT_EQ(channel.samples[63], 4700.0f);
    // The second block ends at frame 47, so the position resumes at 48 and the third block opens
    // with 4800.
    EXPECT_EQ(channel.position, 48.0f);
    rig.Block();
    EXPECT_EQ(channel.samples[0], 4800.0f);
    EXPECT_EQ(channel.playing, 1);
}

TEST(Mixer, RateTenIsResampledInStepsOfEight)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kRamp1000);
    voice.SetPitchRatio(10.0f);
    rig.Block();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    EXPECT_EQ(channel.rate, 10.0f);
    for (std::size_t i : {0u, 1u, 10u, 63u}) {
        // At rate 10 the source is read in steps of 8 frames, so output i holds 8 * i and the
        // block advances by 64 * 8 = 512.
        EXPECT_EQ(channel.samples[i], 8.0f * static_cast<float>(i)) << i;
    }
    EXPECT_EQ(channel.position, 512.0f);
    rig.Block();
    EXPECT_EQ(channel.samples[60], 992.0f);
    // Index 60 reads frame 992; the next step reaches 1000, the end, so the channel stops.
    EXPECT_EQ(channel.samples[61], 0.0f);
    EXPECT_EQ(channel.playing, 0);
}

TEST(Mixer, LinearInterpolationBetweenSourceSamples)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kRamp1000);
    voice.SetPitchRatio(0.25f);
    rig.Block();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    EXPECT_EQ(channel.samples[1], 0.25f);
    EXPECT_EQ(channel.samples[6], 1.5f);
    // At rate 0.25 each output moves a quarter frame, so output 6 is 1.5 and the block advances by
    // 16.
    EXPECT_EQ(channel.position, 16.0f);
}

TEST(Mixer, EightBitSamplesAreReadTopByteFirstAndScaled)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kBytes);
    rig.Block();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    // Each byte comes out as its signed value times 256, and after the eighth the sample has
    // ended.
    const float expected[] = {256, -512, 768, -1024, 1280, -1536, 1792, -2048, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(channel.samples[i], expected[i]) << i;
    }
    EXPECT_EQ(channel.playing, 0);
}

TEST(Mixer, PitchComesFromNoteAndFineTuneAgainstTheBaseNote)
{
    MixerRig rig;
    struct Case
    {
        int32_t note;
        int32_t fine;
        std::size_t semitone;
        std::size_t fineTune;
    };
    // The cases fit semitone index = note - 24 + fine / 100, clamped to 0..72, with fine-tune
    // index 100 + fine % 100: for 59 and -150 that is 34 and 50.
    const Case cases[] = {
        {67, 0, 43, 100},  {61, 150, 38, 150}, {59, -150, 34, 50},
        {200, 0, 72, 100}, {-100, -99, 0, 1},  {60, 1000, 46, 100},
    };
    for (const Case& c : cases) {
        rig.pool.Reset();
        VoiceControl& voice = rig.Play(test::kDc, c.note);
        voice.SetFine(c.fine);
        rig.Block();
        EXPECT_EQ(rig.mixer->Channel(voice.index).pitch,
                  rig.rom->Semitones()[c.semitone] * rig.rom->FineTunes()[c.fineTune])
            << c.note << " " << c.fine;
    }
}

TEST(Mixer, PanGainsInStereoAndNearTheListener)
{
    struct Case
    {
        uint32_t pan;
        float distance;
        std::array<float, 4> gains;
    };
    // Pan table entry b is b/128: P(64) = 0.5, P(192) = 0.5, P(448) = P(320) = 0.
    const Case cases[] = {
        {0, -1.0f, {0.5f, 0.0f, 0.0f, 0.5f}},
        // Pan 200: P(264) = 0, P(136) = 120/128, P(8) = 8/128, P(392) = 0.
        {200, -1.0f, {0.707f * 0.9375f, 0.0f, 0.0f, 0.707f * 0.0625f}},
        // Half the radius away: quadrant 0 fills gains 1 and 2 from 3 and 0.
        {0, 0.5f, {0.5f + 0.707f * 0.25f, 0.0f, 0.0f, 0.5f + 0.707f * 0.25f}},
        // At the radius nothing is filled in.
        {0, 1.0f, {0.5f, 0.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        MixerRig rig;
        VoiceControl& voice = rig.Play(test::kDc);
        // A distance of -1 is the unplaced stereo case, and 0.5 and 1.0 are fractions of the
        // radius.
        voice.SetPlacement(c.distance, c.pan, 1.0f);
        rig.Block();
        const std::array<float, 4>& g = rig.mixer->Channel(voice.index).panGains;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(g[i], c.gains[i]) << "pan " << c.pan << " gain " << i;
        }
    }
    MixerRig quad;
    // In four-channel mode the near fill works by quadrant instead of folding into stereo.
    quad.state.fourChannel = true;
    VoiceControl& voice = quad.Play(test::kDc);
    voice.SetPlacement(0.5f, 200, 1.0f);
    quad.Block();
    // Quadrant (200 + 64) >> 7 = 2: gain 3 = u·gain 1, gain 0 = u·gain 2.
    const std::array<float, 4> expected = {0.5f * 0.0625f, 0.9375f, 0.0625f, 0.5f * 0.9375f};
    EXPECT_EQ(quad.mixer->Channel(voice.index).panGains, expected);
}

// One channel of the DC sample panned to quad float 0 only (pan 64 on the
// linear pan table), mixed at volume index 255 (2.0): x = 65536, so each
// mixed value is the sample itself.
std::array<float, kQuadBlockFloats> MixOneBlock(MixerRig& rig)
{
    // The block starts zeroed, so channels that were not mixed contribute 0.
    std::array<float, kQuadBlockFloats> block{};
    rig.Block();
    rig.mixer->MixQuad(block);
    return block;
}

TEST(Mixer, QuadFloatZeroReachesOnlyTheRightOutputAt055)
{
    MixerRig rig;
    rig.state.fourChannel = true;
    rig.state.mainVolumeIndex = 255;
    VoiceControl& voice = rig.Play(test::kDc);
    voice.SetPan(64);
    AudioOutput output(rig.state, *rig.mixer);
    int callbacks = 0;
    output.SetBlockCallback([&] { ++callbacks; });
    rig.Block();
    std::array<float, kStereoBlockFloats> out{};
    output.RenderBlock(out);
    // The block callback runs once for each RenderBlock call.
    EXPECT_EQ(callbacks, 1);
    for (std::size_t i = 0; i < kAudioBlockFrames; ++i) {
        EXPECT_EQ(out[2 * i], 0.0f);
        // Quad float 0 goes only to the right output, at a factor of 0.55 and then 1/32767.
        EXPECT_EQ(out[2 * i + 1], 0.55f * (1.0f / 32767.0f) * kDcValue);
    }
    // Mixing clears the channel's rendered field once the block has been taken.
    EXPECT_EQ(rig.mixer->Channel(voice.index).rendered, 0) << "the mix took the block";
}

TEST(Mixer, StereoOutputScalesEachFloat)
{
    MixerRig rig;
    rig.state.mainVolumeIndex = 255;
    VoiceControl& voice = rig.Play(test::kDc);
    voice.SetPan(64);
    AudioOutput output(rig.state, *rig.mixer);
    rig.Block();
    std::array<float, kStereoBlockFloats> out{};
    output.RenderBlock(out);
    EXPECT_EQ(out[0], 0.0f);
    // In stereo, float 0 also reaches the right output, with only the 1/32767 scaling applied.
    EXPECT_EQ(out[1], kDcValue * (1.0f / 32767.0f));
}

TEST(Mixer, BelowTheThresholdAChannelMixesAtTheSecondaryVolume)
{
    const auto mix = [](int32_t priority, uint32_t threshold, int32_t main) {
        MixerRig rig;
        rig.state.fourChannel = true;
        rig.state.priorityThreshold = threshold;
        rig.state.mainVolumeIndex = main;
        VoiceControl& voice = rig.Play(test::kDc);
        voice.SetPan(64);
        voice.priority = priority;
        return MixOneBlock(rig)[0];
    };
    // A priority of 249 under a threshold of 250 mixes exactly as main index 30 does, while 250
    // under 250 keeps main index 120.
    EXPECT_EQ(mix(249, 250, 120), mix(0, 0, 30));
    EXPECT_EQ(mix(250, 250, 120), mix(0, 0, 120));
    EXPECT_NE(mix(0, 0, 30), mix(0, 0, 120));
    EXPECT_EQ(mix(0, 0, 255), kDcValue);
    EXPECT_EQ(mix(0, 0, 9999), kDcValue) << "indices above 255 read entry 255";
}

TEST(Mixer, TheConverterKeepsTheTop16BitsAndItsOutOfRangeValue)
{
    // Values are divided by 65536 and rounded toward minus infinity, so -1 gives -1 and 65535.9
    // gives 0; anything outside the int32 range, and any infinity or NaN, gives -32768.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},
        {65536.0f, 1.0f},
        {131071.9f, 1.0f},
        {65535.9f, 0.0f},
        {-1.0f, -1.0f},
        {-65536.0f, -1.0f},
        {-65537.0f, -2.0f},
        {2147483520.0f, 32767.0f},
        {2147483648.0f, -32768.0f},
        {-2147483648.0f, -32768.0f},
        {-3e9f, -32768.0f},
        {kInf, -32768.0f},
        {-kInf, -32768.0f},
        {kNaN, -32768.0f},
    };
    for (auto [value, level] : cases) {
        EXPECT_EQ(ToOutputLevel(value), level) << value;
    }
}

TEST(Mixer, AnOverflowingMixGivesTheConvertersMinimum)
{
    MixerRig rig;
    rig.state.fourChannel = true;
    rig.state.mainVolumeIndex = 255;
    VoiceControl& voice = rig.Play(test::kDc);
    voice.SetPan(64);
    // A volume of 40000 on the DC sample pushes the sum past the converter's range.
    voice.SetVolume(40000.0f);
    EXPECT_EQ(MixOneBlock(rig)[0], -32768.0f);
}

TEST(Mixer, TheEnvelopeStepsOncePerBlock)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kDcEnvelope);
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    // Each block moves the envelope one step: two blocks at 1.0, then down by 0.125 each block to
    // the sustain level of 0.5.
    const float levels[] = {1.0f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f};
    for (float level : levels) {
        rig.Block();
        EXPECT_EQ(channel.envelopeOutput, level);
    }
    EXPECT_EQ(channel.envelopeState, EnvelopeState::Sustain);
    voice.Stop();
    rig.Block();
    EXPECT_EQ(channel.envelopeState, EnvelopeState::Release);
    // The first release block drops the level to 0.25, and the next block ends the channel with a
    // silent block.
    EXPECT_EQ(channel.envelopeOutput, 0.25f);
    rig.Block();
    EXPECT_EQ(channel.playing, 0);
    EXPECT_EQ(voice.active, 0);
    EXPECT_EQ(channel.samples[0], 0.0f);
}

TEST(Mixer, SampleMinusOneIsSilentUntilItIsStopped)
{
    MixerRig rig;
    // Sample -1 produces zeros for as long as the voice keeps playing.
    VoiceControl& voice = rig.Play(-1);
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    for (int block = 0; block < 50; ++block) {
        rig.Block();
        ASSERT_EQ(channel.playing, 1) << block;
        EXPECT_EQ(channel.samples[block % 64], 0.0f);
    }
    voice.Stop();
    rig.Block();
    EXPECT_EQ(channel.playing, 0);
}

TEST(Mixer, AStopLeavesALoopWhenTheReleaseSaysSo)
{
    fixtures::AudioRomImage image = test::MixerTestImage();
    // A release rate of -2.0 puts the channel into the leave-loop state instead of a normal
    // release.
    image.Patch(fixtures::kKitDescriptors + test::kDc * descriptor_word::kWords +
                    descriptor_word::kReleaseRate,
                fixtures::EncodeTiFloat(-2.0f));
    MixerRig rig(image);
    VoiceControl& voice = rig.Play(test::kDc);
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    rig.Block();
    EXPECT_EQ(channel.envelopeState, EnvelopeState::LeaveLoop);
    voice.Stop();
    rig.Block();
    // The stop clears the looping flag, so the sample runs on to its end and then stops.
    EXPECT_EQ(channel.flags & channel_flag::kLooping, 0u);
    EXPECT_EQ(channel.playing, 1) << "it plays on to the end";
    for (int block = 0; block < 20 && channel.playing != 0; ++block) {
        rig.Block();
    }
    EXPECT_EQ(channel.playing, 0);
}

TEST(Mixer, DamagedDataStopsTheChannelOrPlaysSilence)
{
    test::LogCapture log;
    MixerRig rig;
    VoiceControl& unsupported = rig.Play(test::kFormat2);
    VoiceControl& minusInfinity = rig.Play(test::kMinusInfinityPitch);
    VoiceControl& negative = rig.Play(test::kDc);
    negative.SetPitchRatio(-1.0f);
    VoiceControl& endless = rig.Play(test::kDc);
    endless.SetPitchRatio(kInf);
    VoiceControl& noVolume = rig.Play(test::kDc);
    noVolume.SetVolume(kNaN);
    VoiceControl& zeroLoop = rig.Play(test::kZeroLengthLoop);
    // Sample numbers 300 and -7 are out of range; the test expects them to fall back to descriptor
    // -1 and keep playing.
    VoiceControl& beyond = rig.Play(300);
    VoiceControl& below = rig.Play(-7);
    rig.Block();
    for (VoiceControl* voice :
         {&unsupported, &minusInfinity, &negative, &endless, &noVolume, &zeroLoop}) {
        EXPECT_EQ(rig.mixer->Channel(voice->index).playing, 0) << voice->index;
        EXPECT_EQ(voice->active, 0) << voice->index;
    }
    EXPECT_TRUE(log.Contains("[E] Unsupported audio format")) << log.Text();
    EXPECT_EQ(rig.mixer->Channel(unsupported.index).samples[0], 0.0f);
    // A zero-length loop leaves the position at -16777216 instead of wrapping forever.
    EXPECT_EQ(rig.mixer->Channel(zeroLoop.index).position, -16777216.0f)
        << "a loop of float length 0 ends its wrapping";
    for (VoiceControl* voice : {&beyond, &below}) {
        const SoundChannel& channel = rig.mixer->Channel(voice->index);
        EXPECT_EQ(channel.descriptor, &rig.rom->Descriptor(-1));
        EXPECT_EQ(channel.playing, 1);
    }
}

TEST(Mixer, AShortLoopWrapsManyTimesABlock)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kDcTinyLoop);
    voice.SetPitchRatio(8.0f);
    rig.Block();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    // At rate 8 the tiny loop wraps several times within one block and still ends the block
    // playing.
    EXPECT_EQ(channel.position, 1.0f);
    EXPECT_EQ(channel.samples[63], kDcValue);
    EXPECT_EQ(channel.playing, 1);
}

TEST(Mixer, ResetSilencesEveryChannel)
{
    MixerRig rig;
    VoiceControl& voice = rig.Play(test::kDc);
    rig.Block();
    rig.mixer->Reset();
    const SoundChannel& channel = rig.mixer->Channel(voice.index);
    EXPECT_EQ(channel.playing, 0);
    EXPECT_EQ(channel.rendered, 0);
    EXPECT_EQ(channel.routine, RenderRoutine::None);
    // Reset keeps each channel bound to its voice while clearing the fields that make it play and
    // mix.
    EXPECT_EQ(channel.voice, &voice);
    std::array<float, kQuadBlockFloats> block{};
    rig.mixer->MixQuad(block);
    EXPECT_EQ(block[0], 0.0f);
}

} // namespace
} // namespace cvn
