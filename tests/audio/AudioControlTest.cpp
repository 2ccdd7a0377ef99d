// The control handler's words on an engine built by hand (no device): the
// reset of everything, the two volumes, the volume threshold and the words
// that do nothing.
#include "audio/AudioControl.h"
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioMixerState.h"
#include "audio/AudioOutput.h"
#include "audio/AudioRom.h"
#include "audio/AudioTickTimer.h"
#include "audio/CarSounds.h"
#include "audio/MusicSequencer.h"
#include "audio/SoundEffects.h"
#include "audio/SoundMixer.h"
#include "audio/VoiceControl.h"

#include "fixtures/AudioRomImage.h"
#include "fixtures/SoundProgram.h"
#include "support/FakeThreadClock.h"

#include <gtest/gtest.h>

#include <array>
#include <ios>
#include <vector>

namespace cvn {
namespace {

// A code handed straight to the sequencer's Handle in the reset test to start music playing.
constexpr uint16_t kStart14 = 27;
constexpr uint16_t kEffect200 = 45; // sample 36, level 200
constexpr uint16_t kEffect255 = 57; // sample 39, level 200

// Samples 4, 36 and 39 all read the same 64 words of constant 1000. The mixed output is therefore
// a steady level, and the ratio between two effects reflects only their volume. The same two-note
// phrase on sample 4 is placed at each of the three program addresses.
fixtures::AudioRomImage ControlImage()
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    const std::vector<int16_t> dc(64, 1000);
    image.Samples16(0xD00000, dc);
    for (int sample : {4, 36, 39}) {
        image.Sample(sample, {.start = 0xD00000, .end = 64, .loopEnd = 64});
    }
    image.FillUnusedSamples();
    fixtures::SoundProgramPlacer placer(image);
    const fixtures::SoundProgram phrase =
        fixtures::SoundProgram().Op(sound_op::kSample, 4).Note(60, 4).Note(62, 4).End();
    for (uint32_t part : {0xEFA0E5u, 0xEFA12Bu, 0xEFA1BDu}) {
        placer.Place(part, phrase);
    }
    return image;
}

struct ControlRig
{
    // Members are built in declaration order, not in the order of this initializer list. Declaring
    // clock before timer, and state and voices before mixer, keeps the references passed here
    // valid. The descriptors and tables are loaded afterwards, and the timer is resumed so it
    // counts ticks from 0.
    ControlRig()
        : rom(ControlImage().Image()), timer(clock), mixer(rom, state, voices),
          output(state, mixer, clock), music(rom, voices, timer), effects(rom, voices),
          cars(rom, state, voices, effects.Effects()),
          control({state, timer, output, voices, mixer, music.Sequencer(), effects.Effects(),
                   cars.Sounds()})
    {
        rom.LoadSampleDescriptors();
        rom.LoadTables();
        timer.Resume();
    }

    // Calls the control handler directly with only a code set, which bypasses the dispatcher's
    // argument-count checks.
    void Control(uint16_t code)
    {
        AudioCommand command;
        command.code = code;
        control.Handle(command);
    }
    // Handles the effect with idle as the default handler.
    void Effect(uint16_t code)
    {
        AudioCommand command;
        command.code = code;
        effects.Effects().Handle(command, effects, idle);
    }
    // The output handler's step, then a stereo block.
    std::array<float, kStereoBlockFloats> Block()
    {
        // Voice changes reach the mixer's channels only through this pair of calls, so a channel
        // plays only after the first Block following its start.
        voices.CollectDirty();
        mixer.ApplyVoices();
        std::array<float, kStereoBlockFloats> block{};
        mixer.MixStereo(block);
        return block;
    }

    test::FakeThreadClock clock;
    AudioRom rom;
    AudioMixerState state;
    VoiceControlPool voices;
    AudioTickTimer timer;
    SoundMixer mixer;
    AudioOutput output;
    MusicHandler music;
    SoundEffectHandler effects;
    CarSoundHandler cars;
    IdleAudioHandler idle;
    AudioControl control;
};

// One music start plus one effect gives 4 playing channels after a Block. Reset must stop reverb
// activity but keep preset 3, free every voice and music track, mix silence, and restart the
// timer.
TEST(AudioControl, ResetAllSilencesEveryChannelAndFreesEveryVoice)
{
    ControlRig rig;
    AudioCommand start;
    start.code = kStart14;
    rig.music.Sequencer().Handle(start);
    rig.music.Sequencer().Step(0);
    rig.Effect(kEffect200);
    rig.Block();
    int playing = 0;
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        playing += rig.mixer.Channel(i).playing;
    }
    ASSERT_EQ(playing, 4);
    // Advancing 40,000,000 ns puts the timer at tick 10, since a tick is 4 ms. The single tick 0
    // at the end therefore shows that reset restarted the timer.
    rig.clock.Advance(40000000);
    rig.state.reverb.Select(3);
    rig.Control(control_command::kResetAll);

    EXPECT_EQ(rig.state.reverb.Levels().activity, 0);
    EXPECT_EQ(rig.state.reverb.Levels().preset, 3);
    EXPECT_EQ(rig.voices.FindFree(), 0);
    for (std::size_t i = 0; i < kVoiceCount; ++i) {
        EXPECT_EQ(rig.voices.Voice(i).allocated, 0);
        EXPECT_EQ(rig.mixer.Channel(i).playing, 0);
    }
    EXPECT_EQ(rig.music.Sequencer().FreeTracks(), kMusicTrackCount);
    const std::array<float, kStereoBlockFloats> silent = rig.Block();
    for (float value : silent) {
        EXPECT_EQ(value, 0.0f);
    }
    std::vector<int64_t> ticks;
    rig.timer.Poll([&](int64_t tick) { ticks.push_back(tick); });
    EXPECT_EQ(ticks, (std::vector<int64_t>{0}));
}

TEST(AudioControl, HighThresholdMixesLowerPrioritiesAtTheSecondaryVolume)
{
    // Each call builds a fresh rig, so nothing from one threshold or effect carries into the next.
    // The value is the first float of the second block.
    const auto loudness = [](uint16_t threshold, uint16_t effect) {
        ControlRig rig;
        rig.Control(threshold);
        rig.Effect(effect);
        rig.Block();
        return rig.Block()[0];
    };
    const float low = loudness(control_command::kThresholdHigh, kEffect200);
    const float high = loudness(control_command::kThresholdHigh, kEffect255);
    ASSERT_NE(high, 0.0f);
    // The output keeps 16 bits, so the ratio is only close.
    EXPECT_NEAR(low / high, AudioMixerState::Volume(30) / AudioMixerState::Volume(120), 0.01f);
    // With the threshold off, the lower-priority effect is as loud as the higher-priority one.
    EXPECT_EQ(loudness(control_command::kThresholdOff, kEffect200), high);
}

// The game's volume words reach the handler through the dispatcher; each sets
// its own volume index and leaves the other.
TEST(AudioControl, EachVolumeWordSetsItsOwnVolume)
{
    ControlRig rig;
    AudioCommandDispatcher dispatcher;
    AudioControlHandler handler({rig.state, rig.timer, rig.output, rig.voices, rig.mixer,
                                 rig.music.Sequencer(), rig.effects.Effects(), rig.cars.Sounds()});
    // Start connects the handler to this dispatcher, so SendCommand can queue to it, and each Run
    // handles what was queued.
    handler.Start(dispatcher);
    struct Case
    {
        uint16_t word;
        uint16_t index;
        int32_t main;
        int32_t secondary;
    };
    // Rows are applied in sequence, and each row checks the state left by the one before. 0x8007
    // sets only the secondary index (40, then 300), and 0x8006 sets only the main index (200, then
    // 0). Index 300 is stored as given.
    const Case cases[] = {{0x8007, 40, kDefaultMainVolumeIndex, 40},
                          {0x8006, 200, 200, 40},
                          {0x8007, 300, 200, 300},
                          {0x8006, 0, 0, 300}};
    for (const Case& c : cases) {
        AudioCommand command;
        command.code = c.word;
        command.args[0] = c.index;
        command.argCount = 1;
        dispatcher.SendCommand(command);
        handler.Run(rig.idle);
        EXPECT_EQ(rig.state.mainVolumeIndex.load(), c.main) << std::hex << c.word;
        EXPECT_EQ(rig.state.secondaryVolumeIndex.load(), c.secondary) << std::hex << c.word;
    }
    // An index past the table reads its last entry.
    EXPECT_EQ(AudioMixerState::Volume(300), AudioMixerState::Volume(255));
}

// One playing effect holds voice 0, so FindFree returns 1. Sub-commands 13 and 28 must leave the
// volumes, the threshold, that voice and its channel as they were.
TEST(AudioControl, WordsWithoutAnActionChangeNothing)
{
    ControlRig rig;
    rig.Effect(kEffect200);
    rig.Block();
    // 0x8004 is sub-command 13, 0x8017 sub-command 28.
    for (uint16_t code : {uint16_t{13}, uint16_t{28}}) {
        rig.Control(code);
        EXPECT_EQ(rig.state.mainVolumeIndex.load(), kDefaultMainVolumeIndex);
        EXPECT_EQ(rig.state.secondaryVolumeIndex.load(), kDefaultSecondaryVolumeIndex);
        EXPECT_EQ(rig.state.priorityThreshold.load(), 0u);
        EXPECT_EQ(rig.voices.FindFree(), 1);
        EXPECT_EQ(rig.mixer.Channel(0).playing, 1);
    }
}

} // namespace
} // namespace cvn
