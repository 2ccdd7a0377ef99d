// The music sequencer per step on assembled sound programs: notes and their
// lengths, ties, releases, calls and loops, restarts, stops, the stealing
// rule and damaged programs.
#include "audio/MusicSequencer.h"
#include "audio/AudioRom.h"
#include "audio/SoundOpcodes.h"
#include "audio/VoiceControl.h"

#include "fixtures/AudioRomImage.h"
#include "fixtures/SoundProgram.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace cvn {
namespace {

using fixtures::SoundProgram;

// Sequence 14 (0x8052, sub-command 27): three parts on lists 1, 2 and 3.
constexpr uint16_t kStart14 = 27;
constexpr uint16_t kStop14 = 28;
constexpr uint16_t kSetRegister = 24;
constexpr uint32_t kPart14A = 0xEFA0E5;
constexpr uint32_t kPart14B = 0xEFA12B;
constexpr uint32_t kPart14C = 0xEFA1BD;
constexpr int32_t kSample = 4;
// Length index 4: 0x78000, 120 steps at the initial tempo of 4096.
constexpr uint32_t kQuarter = 4;
constexpr int kQuarterSteps = 120;
// Built-in note table: note n plays n + 11.
constexpr int32_t kNoteOffset = 11;

// rom and voices are declared before sequencer, so both are already constructed when the sequencer
// is given them.
struct SequencerRig
{
    explicit SequencerRig(const fixtures::AudioRomImage& image)
        : rom(image.Image()), sequencer(rom, voices)
    {
        rom.LoadSampleDescriptors();
        rom.LoadTables();
    }

    // Only the code is set; every other field of the command keeps its default.
    void Send(uint16_t code)
    {
        AudioCommand command;
        command.code = code;
        sequencer.Handle(command);
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            // tick++ passes the current value and then increments it, so the first step gets tick
            // 0 and every later step a larger one.
            sequencer.Step(tick++);
        }
    }

    AudioRom rom;
    VoiceControlPool voices;
    MusicSequencer sequencer;
    int64_t tick = 0;
};

// Every part is placed at its own address. An empty list gives an image with only the tables and
// the sample at kSample, which loops over all of its 1000 samples.
fixtures::AudioRomImage ImageWith(const std::vector<std::pair<uint32_t, SoundProgram>>& parts)
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    image.Sample(kSample, {.end = 1000, .loopEnd = 1000});
    image.FillUnusedSamples();
    fixtures::SoundProgramPlacer placer(image);
    for (const auto& [address, program] : parts) {
        placer.Place(address, program);
    }
    return image;
}

// A program on list 1 alone: sequence 14's other parts end at once.
std::unique_ptr<SequencerRig> Playing(const SoundProgram& program)
{
    // Parts B and C are a bare End, so they finish at their first step.
    auto rig = std::make_unique<SequencerRig>(ImageWith(
        {{kPart14A, program}, {kPart14B, SoundProgram().End()}, {kPart14C, SoundProgram().End()}}));
    rig->Send(kStart14);
    return rig;
}

TEST(MusicSequencer, NoteStartsThenReleasesAndTheTrackEndsAfterItsLength)
{
    auto rig = Playing(SoundProgram().Op(sound_op::kSample, kSample).Note(60, kQuarter).End());
    VoiceControl* voice = rig->sequencer.ChannelVoice(1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->priority, 195);
    rig->Steps(1);
    EXPECT_EQ(voice->state, voice_state::kStartRequested);
    EXPECT_EQ(voice->note, 60 + kNoteOffset);
    EXPECT_EQ(voice->sample, kSample);
    EXPECT_EQ(voice->volumeScaleIndex, 63);
    // The other parts ended at their first step; the next step frees them.
    EXPECT_EQ(rig->sequencer.ChannelSize(2), 1u);
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelSize(2), 0u);
    EXPECT_EQ(rig->sequencer.ChannelVoice(2), nullptr);
    // Release four tempos before the end: duration 0x78000 - 4·4096.
    rig->Steps(kQuarterSteps - 6);
    EXPECT_EQ(voice->state, voice_state::kStartRequested);
    rig->Steps(1);
    EXPECT_EQ(voice->state, voice_state::kStopped);
    // Steps 117 to 119 keep the track. Its 120 steps run out at step 120, and the step after that
    // frees it.
    rig->Steps(3);
    EXPECT_EQ(rig->sequencer.ChannelTrack(1, 0).sequence, 14);
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelTrack(1, 0).sequence, kNoSequence);
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelSize(1), 0u);
    EXPECT_EQ(rig->sequencer.FreeTracks(), kMusicTrackCount);
}

// The steps at which the voice was started, and the notes, over a run.
struct Starts
{
    std::vector<int> steps;
    std::vector<int32_t> notes;
    std::vector<int> stops;
};

// Returns 0-based step indices. A step where the channel has no voice is skipped.
Starts Watch(SequencerRig& rig, int count)
{
    Starts seen;
    for (int i = 0; i < count; ++i) {
        VoiceControl* voice = rig.sequencer.ChannelVoice(1);
        if (voice != nullptr) {
            // Forcing kPlaying before every step means a kStartRequested seen afterwards was set
            // by this step, and a release in this step shows as kStopped.
            voice->state = voice_state::kPlaying;
        }
        rig.Steps(1);
        voice = rig.sequencer.ChannelVoice(1);
        if (voice == nullptr) {
            continue;
        }
        if (voice->state == voice_state::kStartRequested) {
            seen.steps.push_back(i);
            seen.notes.push_back(voice->note);
        } else if (voice->state == voice_state::kStopped) {
            seen.stops.push_back(i);
        }
    }
    return seen;
}

TEST(MusicSequencer, DottedTiedRestAndStyleNotesTimeAsWritten)
{
    struct Case
    {
        const char* name;
        SoundProgram program;
        std::vector<int> starts;
        std::vector<int32_t> notes;
        std::vector<int> stops;
    };
    // At 120 steps a quarter, the dotted note lasts 180 steps and releases at 176. The next note
    // releases at 180 + 116 = 296, and the track end stops the voice at 300. With the tie, the
    // second note neither restarts nor releases the first, so the only release comes at 120 + 116
    // = 236. Style 1 releases at 475136 / 2 / 4096 = 58.
    const Case cases[] = {
        {"dotted",
         SoundProgram().Note(60, kQuarter, {.dotted = true}).Note(62, kQuarter).End(),
         {0, 180},
         {71, 73},
         {176, 296, 300}},
        {"tie: one start, no release",
         SoundProgram().Note(60, kQuarter, {.tie = true}).Note(62, kQuarter).End(),
         {0},
         {71},
         {236, 240}},
        // A rest starts nothing but still releases (a stop of a stopped voice
        // does nothing; here the voice is marked playing before every step).
        {"rest",
         SoundProgram().Rest(kQuarter).Note(62, kQuarter).End(),
         {120},
         {73},
         {116, 236, 240}},
        // Style 1 halves the release count: (0x78000 - 4·4096) / 2.
        {"style 1", SoundProgram().Note(60, kQuarter, {.style = 1}).End(), {0}, {71}, {58, 120}},
    };
    for (const Case& c : cases) {
        auto rig = Playing(c.program);
        // 320 steps cover the latest event of any case, the stop at 300.
        const Starts seen = Watch(*rig, 320);
        EXPECT_EQ(seen.steps, c.starts) << c.name;
        EXPECT_EQ(seen.notes, c.notes) << c.name;
        EXPECT_EQ(seen.stops, c.stops) << c.name;
    }
}

TEST(MusicSequencer, CallsLoopsAndAnEmptyLoopEndPlayEveryNote)
{
    SoundProgram program;
    // The opening loop end has no loop open. The loop of 3 then calls the phrase three times
    // before the main End.
    program.Op(sound_op::kLoopEnd, 0)
        .Op(sound_op::kLoopStart, 3)
        .OpViaPointer(sound_op::kCall, "phrase")
        .Op(sound_op::kLoopEnd, 0)
        .End()
        .Label("phrase")
        .Note(40, 15)
        .End();
    auto rig = Playing(program);
    // Length 15 (0x60000): 96 steps each; three calls, then the end.
    const Starts seen = Watch(*rig, 400);
    // Each call plays one 96-step note, so the starts fall at 0, 96 and 192.
    EXPECT_EQ(seen.steps, (std::vector<int>{0, 96, 192}));
    EXPECT_EQ(rig->sequencer.ChannelSize(1), 0u);
}

TEST(MusicSequencer, SweepCarriesIntoTheLevelAndAFadeOutEndsTheTrack)
{
    // A tempo of a whole note per step: every step reads the next note.
    SoundProgram program;
    program.Op(sound_op::kTempo, 0x3C0000)
        .Op(sound_op::kLevel, 100)
        // Rate (0x48·32) & 0x1F00 = 0x900, value 2·256 + 0.
        .Op(sound_op::kSweep, 0x48)
        .Word(2)
        .Note(60, 1) // full step: +512, level +2
        .Note(62, 2) // step 128: +256, level +1
        .Op(sound_op::kFadeOut)
        .Note(64, 1) // rate 0x200 - 256; +0xD0
        .Note(65, 1) // rate 0; +0xD0 carries 1
        .Note(67, 1)
        .End();
    auto rig = Playing(program);
    std::vector<int32_t> levels;
    for (int i = 0; i < 4; ++i) {
        rig->Steps(1);
        levels.push_back(rig->sequencer.ChannelVoice(1)->level);
    }
    // The level goes from 100 to 102, then to 103. The two 0xD0 fractions add up to 0x1A0, so the
    // level stays at 103 after the third note and carries 1 to reach 104 after the fourth.
    EXPECT_EQ(levels, (std::vector<int32_t>{102, 103, 103, 104}));
    // The next step ends the faded track, sets the level to 0 and stops the voice.
    EXPECT_EQ(rig->sequencer.ChannelTrack(1, 0).state, track_state::kFadingOut);
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelTrack(1, 0).sequence, kNoSequence);
    EXPECT_EQ(rig->sequencer.ChannelVoice(1)->level, 0);
    EXPECT_EQ(rig->sequencer.ChannelVoice(1)->state, voice_state::kStopped);
}

TEST(MusicSequencer, RestartingSequence14ReplacesItsTracksInPlace)
{
    const SoundProgram phrase = SoundProgram().Note(60, kQuarter).Note(64, kQuarter).End();
    // Each list gets the same two-note phrase, so lists 1 to 3 each hold one track and one voice.
    SequencerRig rig(ImageWith({{kPart14A, phrase}, {kPart14B, phrase}, {kPart14C, phrase}}));
    rig.Send(kStart14);
    rig.Steps(150);
    std::vector<VoiceControl*> voices;
    std::vector<uint8_t> tracks;
    for (std::size_t list : {1u, 2u, 3u}) {
        voices.push_back(rig.sequencer.ChannelVoice(list));
        tracks.push_back(rig.sequencer.ChannelTrack(list, 0).index);
        // Marked playing so that the stop done by the restart shows up as kStopped.
        voices.back()->state = voice_state::kPlaying;
    }
    // The restart gives each list a new track but keeps its voice. The old tracks are freed right
    // away, since only three tracks are in use afterwards.
    rig.Send(kStart14);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t list = i + 1;
        ASSERT_EQ(rig.sequencer.ChannelSize(list), 1u);
        EXPECT_NE(rig.sequencer.ChannelTrack(list, 0).index, tracks[i]);
        EXPECT_EQ(rig.sequencer.ChannelVoice(list), voices[i]);
        EXPECT_EQ(voices[i]->state, voice_state::kStopped);
    }
    EXPECT_EQ(rig.sequencer.FreeTracks(), kMusicTrackCount - 3);
    rig.Steps(1);
    for (VoiceControl* voice : voices) {
        EXPECT_EQ(voice->state, voice_state::kStartRequested);
        EXPECT_EQ(voice->note, 60 + kNoteOffset);
    }
}

TEST(MusicSequencer, StopsAndRegisterWords)
{
    const SoundProgram phrase = SoundProgram().Note(60, kQuarter).End();
    SequencerRig rig(ImageWith({{kPart14A, phrase}, {kPart14B, phrase}, {kPart14C, phrase}}));
    // Register values live outside the rig, so they are reset before and after the test.
    ResetSoundRegisters();
    // Stopping sequence 14 before it has started leaves every track free.
    rig.Send(kStop14);
    rig.Steps(3);
    EXPECT_EQ(rig.sequencer.FreeTracks(), kMusicTrackCount);
    rig.Send(kSetRegister);
    EXPECT_EQ(GetSoundRegister(0), 1);
    rig.Send(kStart14);
    rig.Steps(1);
    // The stop releases the voice on the next step, and the tracks are free one step after that.
    rig.Send(kStop14);
    rig.Steps(1);
    EXPECT_EQ(rig.sequencer.ChannelVoice(1)->state, voice_state::kStopped);
    rig.Steps(1);
    EXPECT_EQ(rig.sequencer.FreeTracks(), kMusicTrackCount);
    ResetSoundRegisters();
}

TEST(MusicSequencer, WithNoFreeTrackOnlyAnUnlockedFirstTrackNotAboveThePartGivesWay)
{
    struct Case
    {
        const char* name;
        uint8_t firstPriority;
        uint8_t partPriority;
        uint8_t partChannel;
        bool taken;
    };
    for (const Case& c : {
             Case{"lower", 50, 60, 0, true},
             Case{"equal", 60, 60, 0, true},
             Case{"locked bit ignored on the part", 60, 0x80 | 60, 0, true},
             Case{"higher", 70, 60, 0, false},
             Case{"locked", 0x80 | 10, 0xFF, 0, false},
             Case{"empty list", 10, 60, 5, false},
         }) {
        SequencerRig rig(ImageWith({}));
        // 24 sequences of one track on list 0: the first at firstPriority,
        // the rest above it.
        std::vector<MusicPart> fill(kMusicTrackCount, MusicPart{0xEFA0E5, 0x7F, 0});
        fill[0].priority = c.firstPriority;
        for (std::size_t i = 0; i < fill.size(); ++i) {
            // Sequence numbers start at 100, so none of them can be 91, the sequence started
            // below.
            const auto sequence = static_cast<uint8_t>(100 + i);
            rig.sequencer.StartSequence({MusicCommandType::Start, kRestartAllowed, sequence, 0,
                                         std::span<const MusicPart>(&fill[i], 1)});
        }
        ASSERT_EQ(rig.sequencer.ChannelTrack(0, 0).priority, c.firstPriority);
        ASSERT_EQ(rig.sequencer.FreeTracks(), 0u);
        const std::vector<MusicPart> parts = {{0xEFA0E5, c.partPriority, c.partChannel},
                                              {0xEFA0E5, 0x7F, 1}};
        // Only the first part can find a track: the first track on list 0. In the "locked bit
        // ignored" case, 0x80 | 60 compares as 60, which equals the first track's 60, so the track
        // is taken. In the "higher" case, 70 is above 60, so the track is kept.
        rig.sequencer.StartSequence({MusicCommandType::Start, kRestartAllowed, 91, 0, parts});
        int started = 0;
        for (std::size_t i = 0; i < kMusicTrackCount; ++i) {
            started += rig.sequencer.Track(i).sequence == 91 ? 1 : 0;
        }
        EXPECT_EQ(started, c.taken ? 1 : 0) << c.name;
        // The later part never starts: there is still no free track.
        EXPECT_EQ(rig.sequencer.ChannelSize(1), 0u) << c.name;
        // A taken track stays on list 0 under sequence 91, so list 0 keeps its full size in every
        // case.
        EXPECT_EQ(rig.sequencer.ChannelSize(0), kMusicTrackCount) << c.name;
    }
}

TEST(MusicSequencer, AProgramThatNeverReachesANoteEndsWithOneWarning)
{
    test::LogCapture log;
    // The program jumps to itself forever. One step must end the track instead of looping, and the
    // warning names the part's address in hex.
    auto rig = Playing(SoundProgram().Label("again").Jump("again"));
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelTrack(1, 0).sequence, kNoSequence);
    EXPECT_TRUE(log.Contains("EFA0E5")) << log.Text();
    rig->Steps(1);
    EXPECT_EQ(rig->sequencer.ChannelSize(1), 0u);
}

TEST(MusicSequencer, RandomProgramsNeverCrashOrHang)
{
    // A fixed seed gives the same programs on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 4; ++round) {
        fixtures::AudioRomImage image;
        image.DefaultTables();
        image.FillUnusedSamples();
        for (const MusicCommand& command : kMusicCommands) {
            for (const MusicPart& part : command.parts) {
                const uint32_t room =
                    std::min<uint32_t>(fixtures::SoundProgramPlacer::Room(part.address), 48);
                for (uint32_t i = 0; i < room; ++i) {
                    uint32_t word = random();
                    // Each word is one of four kinds: a value in 128..194, an address within 48 of
                    // the part start, a value below 256, or a raw 32-bit word.
                    switch (random() % 4) {
                    case 0:
                        word = 128 + random() % 67;
                        break;
                    case 1:
                        word = part.address + random() % 48;
                        break;
                    case 2:
                        word %= 256;
                        break;
                    default:
                        break;
                    }
                    image.Patch(part.address + i, word);
                }
            }
        }
        SequencerRig rig(image);
        for (uint16_t code = 0; code < kMusicCommandCount; ++code) {
            rig.Send(code);
            // Each command gets 2000 / kMusicCommandCount steps, rounded down. The test passes as
            // long as every call returns.
            rig.Steps(2000 / kMusicCommandCount);
        }
        rig.Steps(1000);
    }
}

} // namespace
} // namespace cvn
