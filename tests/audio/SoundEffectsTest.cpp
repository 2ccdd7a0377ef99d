// The effects engine on a small audio image: slot choice and stealing, the
// positional arithmetic, looped updates, stops and the listener.
#include "audio/SoundEffects.h"
#include "audio/AudioHandler.h"
#include "audio/AudioRom.h"
#include "audio/EffectDefinitions.h"
#include "audio/SoundCommands.h"
#include "audio/SoundPlacement.h"
#include "audio/VoiceControl.h"

#include "fixtures/AudioRomImage.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace cvn {
namespace {

// Effects and the samples their rows name.
constexpr uint16_t kListenerEffect = 0;
// Effect 1 takes no arguments; the stop tests expect it to stop every effect voice and to clear
// every key.
constexpr uint16_t kStopAllEffect = 1;
// Effect 2 stops only the sounds filed under the key in the high bits of its one argument, sent
// here as key * 128.
constexpr uint16_t kStopKeyEffect = 2;
// Its three arguments are the key word (key * 128 + scale), then x and z as signed 16-bit values.
constexpr uint16_t kPositional = 8;     // sample 8, level 210, priority 64
// Its arguments are the key word, a pitch word and a level; the level sets the voice volume as
// level / 255.
constexpr uint16_t kLoopedUpdate = 21;  // sample 125, priority 0
constexpr uint16_t kWithArguments = 30; // sample 32, priority 160
constexpr uint16_t kStart160 = 44;      // sample 35, pan 256
constexpr uint16_t kStart200 = 45;      // sample 36
constexpr uint16_t kStart255 = 57;      // sample 39
constexpr uint16_t kStopsStart160 = 39; // stops 38
// These sample numbers must match the rows of the effects above, because the image below gives
// data only to them and to the filler samples.
constexpr int kPositionalSample = 8;
constexpr int kLoopSample = 125;
constexpr int kZeroRadiusSample = 89; // effect 7, the car engines
// Every sample is given this base note, so a plain start's voice note equals it and the pitch is
// left unshifted.
constexpr int32_t kBaseNote = 48;

// Plain starts get one-shot samples of 1000 frames, while the positional and looped-update samples
// loop up to their end; FillUnusedSamples gives data to every other sample number.
fixtures::AudioRomImage EffectsImage()
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    const fixtures::AudioSampleSpec oneShot{.end = 1000, .baseNote = kBaseNote};
    fixtures::AudioSampleSpec looping = oneShot;
    looping.loopEnd = 1000;
    for (int sample : {32, 35, 36, 39}) {
        image.Sample(sample, oneShot);
    }
    image.Sample(kPositionalSample, looping);
    image.Sample(kLoopSample, looping);
    fixtures::AudioSampleSpec zeroRadius = looping;
    // An inverse radius of infinity makes DistanceAttenuation return level 0 at every distance, so
    // the car sound starts with priority 0.
    zeroRadius.radius = 0.0f;
    image.Sample(kZeroRadiusSample, zeroRadius);
    image.FillUnusedSamples();
    return image;
}

// The arguments are appended in list order, so argCount ends equal to the list's size.
AudioCommand Command(uint16_t code, std::initializer_list<uint16_t> args = {})
{
    AudioCommand command;
    command.code = code;
    for (uint16_t arg : args) {
        command.args[command.argCount++] = arg;
    }
    return command;
}

class SoundEffectsTest : public testing::Test
{
protected:
    // Members are built in declaration order, so rom and voices already exist when effects takes
    // references to them; descriptors and tables are loaded before Reset.
    SoundEffectsTest() : rom(EffectsImage().Image()), effects(rom, voices)
    {
        rom.LoadSampleDescriptors();
        rom.LoadTables();
        effects.Reset();
    }

    // Each command goes through Handle with the same two handlers, so the extra-run counts on self
    // add up across one test.
    void Send(uint16_t code, std::initializer_list<uint16_t> args = {})
    {
        effects.Handle(Command(code, args), self, output);
    }
    void Listener(std::initializer_list<uint16_t> args) { Send(kListenerEffect, args); }
    // Voices taken by other engines.
    void HoldVoices(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // A failed ASSERT returns only from this helper, which is why the callers check the
            // pool again afterwards.
            ASSERT_NE(voices.Allocate(), nullptr);
        }
    }
    // The list walks slot positions from front to back, so the result keeps list order and skips
    // slots without a voice.
    std::vector<int32_t> EffectsHeld()
    {
        std::vector<int32_t> held;
        for (std::size_t position = 0; position < kSoundSlotCount; ++position) {
            const SoundSlot& slot = effects.Slots().At(position);
            if (slot.voice != nullptr) {
                held.push_back(slot.effect);
            }
        }
        return held;
    }
    // FindKey returns null when no slot holds the key, and the tests rely on that after a
    // stop-all.
    SoundSlot* SlotOfKey(int32_t key) { return effects.Slots().FindKey(key); }

    AudioRom rom;
    VoiceControlPool voices;
    SoundEffects effects;
    IdleAudioHandler self;
    IdleAudioHandler output;
};

TEST(EffectDefinitions, EveryStopNamesAnEffectThatStartsASample)
{
    // Each StopEffect row keeps the number of the effect it stops in its sample field, and that
    // number must be a valid row index.
    for (const EffectDefinition& def : kEffectDefinitions) {
        if (def.Type() != EffectType::StopEffect) {
            continue;
        }
        // This check comes first because the next line indexes the table with that field.
        ASSERT_LT(def.sample, static_cast<int32_t>(kEffectCount));
        const EffectType target = kEffectDefinitions[static_cast<std::size_t>(def.sample)].Type();
        EXPECT_TRUE(target == EffectType::Start || target == EffectType::StartWithArguments)
            << "stop of effect " << def.sample;
    }
}

// The cases put a full turn at 512 and a quarter turn at 128, so 640 and -128 wrap to 128 and 384.
TEST(SoundPlacement, CosineStepFollowsTheQuarterWave)
{
    struct Case
    {
        int32_t angle;
        float cosine;
    };
    for (const Case& c :
         {Case{0, 1.0f}, Case{128, 0.0f}, Case{256, -1.0f}, Case{384, 0.0f}, Case{640, 0.0f},
          Case{-128, 0.0f}, Case{512, 1.0f}, Case{64, std::sqrt(0.5f)}, Case{320, -std::sqrt(0.5f)},
          Case{448, std::sqrt(0.5f)}}) {
        EXPECT_NEAR(CosineStep(c.angle), c.cosine, 1e-6f) << c.angle;
    }
}

TEST(SoundPlacement, DistanceAttenuationInterpolatesTheTableAndStopsPastPoint63)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float dx, dz, inverseRadius, level, distance;
    };
    for (const Case& c : {
             // At the listener e is 0 and the level is the table's point 0, with distance 0.
             Case{0, 0, 1, 1.5f, 0},
             // d = 4 + 0.375·2 = 4.75, e = 2.375: between points 2 and 3.
             Case{-4, 2, 1, 1.0f + 0.375f * (0.8310797f - 1.0f), 4.75f},
             // e = 63.5: the last interpolated point.
             Case{127, 0, 1, 0.0010328f + 0.5f * (0.000059f - 0.0010328f), 127},
             Case{128, 0, 1, 0, 0},
             Case{200, 0, 1, 0, 0},
             // A radius of 0: e is infinite (or NaN at the listener).
             Case{3, 0, kInf, 0, 0},
             Case{0, 0, kInf, 0, 0},
             Case{kInf, 0, 1, 0, 0},
         }) {
        const Attenuation att = DistanceAttenuation(c.dx, c.dz, c.inverseRadius);
        EXPECT_NEAR(att.level, c.level, 1e-6f) << c.dx << "," << c.dz;
        // Distances are compared exactly, since 4 + 0.375 * 2 and 127 are exact in float.
        EXPECT_EQ(att.distance, c.distance) << c.dx << "," << c.dz;
    }
}

TEST_F(SoundEffectsTest, PlainStartTakesAVoiceAtTheDefinitionsLevelAndPan)
{
    Send(kStart160);
    // After Reset the first start lands in the slot at position 0.
    SoundSlot& slot = effects.Slots().At(0);
    ASSERT_NE(slot.voice, nullptr);
    EXPECT_EQ(slot.kind, SlotKind::Plain);
    EXPECT_EQ(slot.effect, kStart160);
    EXPECT_EQ(slot.priority, 160u);
    EXPECT_FALSE(slot.looped);
    const VoiceControl& voice = *slot.voice;
    EXPECT_EQ(voice.sample, 35);
    EXPECT_EQ(voice.level, 150);
    EXPECT_EQ(voice.pan, 256u);
    // A plain start keeps distance -1, the value the mixer's pan test treats as unplaced stereo.
    EXPECT_EQ(voice.distance, -1.0f);
    EXPECT_EQ(voice.note, kBaseNote);
    EXPECT_EQ(voice.state, voice_state::kStartRequested);
    EXPECT_EQ(voice.link, 0);
    EXPECT_EQ(voice.active, 1);
    // The voice priority copies the slot priority for a plain start.
    EXPECT_EQ(voice.priority, 160);

    // With arguments: level and pan from the command; the row's level (448)
    // and pan (1024) of effect 129 keep 8 and 9 bits.
    Send(kWithArguments, {77, 0x2FF});
    const SoundSlot* withArgs = effects.Slots().FindEffect(kWithArguments);
    ASSERT_NE(withArgs, nullptr);
    EXPECT_EQ(withArgs->kind, SlotKind::WithArguments);
    EXPECT_EQ(withArgs->voice->level, 77);
    // A pan argument of 0x2FF keeps its low 8 bits, giving 0xFF.
    EXPECT_EQ(withArgs->voice->pan, 0xFFu);
    Send(129);
    EXPECT_EQ(effects.Slots().FindEffect(129)->voice->level, 448 & 0xFF);
    EXPECT_EQ(effects.Slots().FindEffect(129)->voice->pan, 0u);

    // The same effect again restarts in its own slot.
    VoiceControl* first = slot.voice;
    Send(kStart160);
    EXPECT_EQ(effects.Slots().FindEffect(kStart160)->voice, first);
    EXPECT_EQ(EffectsHeld().size(), 3u);
}

// In each case the request either reuses an effect voice or fails, so the pool stays full and
// FindFree still returns -1 afterwards.
TEST_F(SoundEffectsTest, StealingTakesTheBackMostVoiceOnlyFromAnEqualOrLowerPriority)
{
    struct Case
    {
        uint16_t effect;
        std::size_t otherVoices;
        std::vector<int32_t> held;
    };
    for (const Case& c : {
             // All 16 voices busy, the back-most effect voice at priority 200.
             Case{kStart160, 15, {kStart200}},
             Case{kStart255, 15, {kStart255}},
             Case{kStart200, 15, {kStart200}},
             // Every voice held by the music and the car sounds.
             Case{kStart255, 16, {}},
         }) {
        // Both pools are reset so that no voice or slot carries over from the previous case.
        voices.Reset();
        effects.Reset();
        // With 16 held voices there is no free voice left for the kStart200 effect.
        if (c.otherVoices < kVoiceCount) {
            Send(kStart200);
        }
        HoldVoices(c.otherVoices);
        ASSERT_EQ(voices.FindFree(), -1);
        Send(c.effect);
        EXPECT_EQ(EffectsHeld(), c.held) << "effect " << c.effect;
        EXPECT_EQ(voices.FindFree(), -1);
    }
}

TEST_F(SoundEffectsTest, AcquireMovesTheBackSlotInFrontOfTheFirstItMayReplace)
{
    SoundSlotList& slots = effects.Slots();
    // Positions 0..14 hold slots 0..14 with voices, priorities 250, 240, ... 110.
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        slots.Slot(i).voice = &voices.Voice(i);
        slots.Slot(i).priority = 250 - 10 * static_cast<uint32_t>(i);
    }
    // The lowest priority in the list is 110, which is above 100, so no slot qualifies.
    EXPECT_EQ(slots.Acquire(100), nullptr);
    // 205: the first slot at or below is slot 5 (200); the back slot moves there.
    EXPECT_EQ(slots.Acquire(205), &slots.Slot(14));
    EXPECT_EQ(slots.PositionOf(slots.Slot(14)), 5u);
    EXPECT_EQ(slots.PositionOf(slots.Slot(5)), 6u);
    EXPECT_EQ(slots.PositionOf(slots.Slot(13)), 14u);
    // Everything is at or below 255: the back slot goes to the front.
    EXPECT_EQ(slots.Acquire(255), &slots.Slot(13));
    EXPECT_EQ(slots.PositionOf(slots.Slot(13)), 0u);
    // The back slot itself is the first candidate: returned in place.
    slots.Reset();
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        slots.Slot(i).voice = &voices.Voice(i);
        // Slots 0 to 13 get priority 200 and slot 14 gets 100, so the first candidate at or below
        // 150 is the back slot itself.
        slots.Slot(i).priority = i + 1 < kSoundSlotCount ? 200 : 100;
    }
    EXPECT_EQ(slots.Acquire(150), &slots.Slot(14));
    EXPECT_EQ(slots.PositionOf(slots.Slot(14)), 14u);
    // A candidate without a voice is returned where it is.
    slots.Slot(3).voice = nullptr;
    slots.Slot(3).priority = 100;
    EXPECT_EQ(slots.Acquire(150), &slots.Slot(3));
    EXPECT_EQ(slots.PositionOf(slots.Slot(3)), 3u);
}

TEST_F(SoundEffectsTest, PositionalStartBeyondPoint63IsSilentWithPriorityZero)
{
    // Key 3, scale 100 at x = 2 (e = 1): level 1.25, priority 125.
    Send(kPositional, {3 * 128 + 100, 2, 0});
    SoundSlot* near = SlotOfKey(3);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->kind, SlotKind::Positional);
    EXPECT_EQ(near->priority, 125u);
    EXPECT_EQ(near->attenuation, 0.001f);
    EXPECT_EQ(near->voice->distance, 2.0f);
    // The voice priority (65) and the slot priority (125) are kept apart: the voice does not take
    // the scaled value.
    EXPECT_EQ(near->voice->priority, 65);
    EXPECT_EQ(near->voice->paramA, 255);
    EXPECT_EQ(near->voice->level, 210);
    EXPECT_TRUE(near->looped);

    // Casting -200 to uint16_t gives 65336; the handler reads it back as x = -200, so d = 200 and
    // e = 100, past point 63.
    Send(kPositional, {4 * 128 + 100, static_cast<uint16_t>(-200), 0});
    SoundSlot* far = SlotOfKey(4);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->priority, 0u);
    EXPECT_EQ(far->voice->distance, 0.0f);
    // A listener update recomputes the placement, and the distant sound stays at attenuation 0,
    // volume 0 and priority 0.
    Listener({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(far->attenuation, 0.0f);
    EXPECT_EQ(far->voice->volume, 0.0f);
    EXPECT_EQ(far->priority, 0u);
}

TEST_F(SoundEffectsTest, LoopedUpdateIgnoresBadWordsAndOnlyUpdatesAPlayingLoop)
{
    struct Case
    {
        uint16_t key, pitch, level;
    };
    // A level of 300, a pitch of 3000 and key 65 each leave every slot empty; no voice is started.
    for (const Case& c : {Case{5, 100, 300}, Case{5, 3000, 100}, Case{65, 100, 100}}) {
        Send(kLoopedUpdate, {static_cast<uint16_t>(c.key * 128), c.pitch, c.level});
        EXPECT_TRUE(EffectsHeld().empty()) << c.key << " " << c.pitch << " " << c.level;
    }
    Send(kLoopedUpdate, {5 * 128, 2048, 51});
    SoundSlot* slot = SlotOfKey(5);
    ASSERT_NE(slot, nullptr);
    // A pitch word of 2048 gives 1023/1024 here, and 512 gives exactly 0.5 below.
    EXPECT_EQ(slot->pitch, 1023.0f / 1024.0f);
    EXPECT_EQ(slot->voice->pitchRatio, 1023.0f / 1024.0f);
    EXPECT_NEAR(slot->voice->volume, 51.0f / 255.0f, 1e-6f);
    EXPECT_EQ(slot->voice->sample, kLoopSample);
    // The first valid update starts the loop sample like any start.
    EXPECT_EQ(slot->voice->state, voice_state::kStartRequested);

    // This mimics the mixer having started the voice, so the next update meets a playing loop.
    slot->voice->dirty = 0;
    slot->voice->state = voice_state::kPlaying;
    Send(kLoopedUpdate, {5 * 128, 512, 255});
    // On a playing loop only the volume and pitch-ratio bits are set, and the state is not put
    // back to start-requested.
    EXPECT_EQ(slot->voice->dirty, voice_dirty::kVolume | voice_dirty::kPitchRatio);
    EXPECT_EQ(slot->voice->state, voice_state::kPlaying);
    EXPECT_EQ(slot->voice->pitchRatio, 0.5f);
    EXPECT_EQ(slot->voice->volume, 1.0f);
}

TEST_F(SoundEffectsTest, StopsOnlyRequestAndClearTheKeys)
{
    // With nothing playing, the stop-all leaves every slot empty and voice 0 still free.
    Send(kStopAllEffect);
    EXPECT_TRUE(EffectsHeld().empty());
    EXPECT_EQ(voices.FindFree(), 0);

    Send(kPositional, {3 * 128 + 100, 2, 0});
    Send(38, {100, 0});
    VoiceControl* positional = SlotOfKey(3)->voice;
    // Effect 39 stops only effect 38's voice; the positional voice under key 3 is left alone.
    Send(kStopsStart160);
    VoiceControl* stopped = effects.Slots().FindEffect(38)->voice;
    EXPECT_EQ(stopped->state, voice_state::kStopped);
    EXPECT_EQ(positional->state, voice_state::kStartRequested);

    Send(kStopAllEffect);
    EXPECT_EQ(positional->state, voice_state::kStopped);
    // A stop-all clears the key, so a later stop by key cannot reach this slot again.
    EXPECT_EQ(SlotOfKey(3), nullptr);
    // The slots stay until their voices have gone quiet.
    EXPECT_EQ(EffectsHeld().size(), 2u);

    // A new sound under key 3; a stop of key 3 now finds it alone.
    Send(kPositional, {3 * 128 + 100, 2, 0});
    VoiceControl* again = SlotOfKey(3)->voice;
    Send(kStopKeyEffect, {3 * 128});
    EXPECT_EQ(again->state, voice_state::kStopped);
    // The old voice is marked playing again to show that the second key-3 stop leaves it
    // untouched, because its slot lost the key.
    positional->state = voice_state::kPlaying;
    Send(kStopKeyEffect, {3 * 128});
    EXPECT_EQ(positional->state, voice_state::kPlaying);
}

TEST_F(SoundEffectsTest, ListenerUpdateFreesQuietSlotsAndPlacesPositionalOnes)
{
    Send(kStart160);
    // Key 1, scale 127, ahead of the listener at z = 10.
    Send(kPositional, {1 * 128 + 127, 0, 10});
    SoundSlot* placed = SlotOfKey(1);
    SoundSlot& plain = *effects.Slots().FindEffect(kStart160);
    // Clearing active makes this voice look finished, so the next listener update frees its slot.
    plain.voice->active = 0;
    // Listener at (0, 0), pan heading 32.
    Listener({0, 0, 0, 0, 0, 32});
    EXPECT_EQ(plain.kind, SlotKind::Free);
    EXPECT_EQ(plain.voice, nullptr);
    // The freed slot moves to the back position, behind every slot that still holds a voice.
    EXPECT_EQ(effects.Slots().PositionOf(plain), kSoundSlotCount - 1);
    // The sample's inverse radius is 1, so the expected level is the function's own result at (0,
    // 10).
    const Attenuation att = DistanceAttenuation(0, 10, 1);
    EXPECT_EQ(placed->attenuation, att.level);
    EXPECT_EQ(placed->voice->volume, att.level);
    EXPECT_EQ(placed->voice->distance, 10.0f);
    // Straight ahead the source angle is 0, and subtracting the pan heading of 32 gives (0 - 32)
    // masked to the pan width.
    EXPECT_EQ(placed->voice->pan, static_cast<uint32_t>(0 - 32) & kPanMask);
    // The priority is the key's scale of 127 times the level, truncated toward zero.
    EXPECT_EQ(placed->priority, static_cast<uint32_t>(127 * att.level));
    EXPECT_EQ(placed->voice->pitchRatio, 1.0f);
    // To the right of a listener turned 128 with speed 1000: pan 128 - 32,
    // pitch raised by the listener's approach.
    Listener({static_cast<uint16_t>(-10), 10, 0, 1000, 128, 32});
    EXPECT_EQ(placed->voice->pan, 96u);
    // The listener speed of 1000 is scaled by 0.00024, and the pitch ratio is 1.3252 / (1.3252 -
    // speed).
    const float speed = 1000 * 0.00024f;
    EXPECT_FLOAT_EQ(placed->voice->pitchRatio, 1.3252f / (1.3252f - speed));
}

TEST_F(SoundEffectsTest, ListenerAndCommandsAddExtraRunsWhileTheOutputIsPending)
{
    Send(kStart160);
    // A plain start with the output idle adds no extra run.
    EXPECT_EQ(self.ExtraRunCount(), 0u);
    Listener({0, 0, 0, 0, 0, 0});
    // A listener update adds one extra run of its own.
    EXPECT_EQ(self.ExtraRunCount(), 1u);
    output.Wake();
    Send(200);
    // Once output is woken, every handled command adds an extra run, so the listener update below
    // adds two.
    EXPECT_EQ(self.ExtraRunCount(), 2u);
    Listener({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(self.ExtraRunCount(), 4u);
}

TEST_F(SoundEffectsTest, ListenerWordsDecodeBackToTheScaledPositions)
{
    test::SoundWordRecorder sound;
    gSoundEnabled = 1;
    // Inputs whose 3/10 scaling gives -1, -2^21 and 2^21 - 1.
    struct Case
    {
        int32_t input;
        int32_t scaled;
    };
    // Scaling by 3/10 truncates toward zero: -4 gives -1.2 and so -1, and 6990504 gives 2097151.2
    // and so 2097151, the top of a 22-bit signed range.
    const Case cases[] = {{-4, -1}, {-6990507, -2097152}, {6990504, 2097151}};
    for (const Case& x : cases) {
        for (const Case& z : cases) {
            SetSoundListener(x.input, z.input, -100, 0x1FF, 3);
            const std::vector<test::SoundWordRecorder::Command> sent = sound.Take();
            ASSERT_EQ(sent.size(), 1u);
            AudioCommand command = Command(kListenerEffect);
            // The recorded command's first word is skipped; only the words after it are fed back
            // in as listener arguments.
            for (std::size_t i = 1; i < sent[0].size(); ++i) {
                command.args[command.argCount++] = sent[0][i];
            }
            effects.Handle(command, self, output);
            // The decoded position is the scaled value over 128, compared exactly, so no bit of
            // the 22-bit value may be lost in packing.
            EXPECT_EQ(effects.Listener().x, static_cast<float>(x.scaled) / 128.0f);
            EXPECT_EQ(effects.Listener().z, static_cast<float>(z.scaled) / 128.0f);
            EXPECT_EQ(effects.Listener().heading, 0x1FF);
            EXPECT_EQ(effects.Listener().panHeading, 3);
        }
    }
}

TEST_F(SoundEffectsTest, CarPositionalStartsOnceThenOnlyUpdates)
{
    // Key 9, scale 64 at (3, 4); pitch 4096 = 1.0, speed 1000, heading 0.
    const uint16_t keyWord = 9 * 128 + 64;
    // The arguments are effect, key word, x, z, heading, pitch word, speed and a parameter word;
    // 0x1234 is split into its low byte and the next 7 bits.
    effects.StartPositional(kCarEngineEffect, keyWord, 3.0f, 4.0f, 0, 4096, 1000, 0x1234);
    SoundSlot* slot = SlotOfKey(9);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->kind, SlotKind::CarPositional);
    VoiceControl& voice = *slot->voice;
    // A radius of 0: silent, priority 0; parameter A the low byte, B 7 bits.
    EXPECT_EQ(slot->priority, 0u);
    EXPECT_EQ(voice.sample, kZeroRadiusSample);
    EXPECT_EQ(voice.level, 70);
    EXPECT_EQ(voice.paramA, 0x34);
    EXPECT_EQ(voice.paramB, 0x12);
    // A pitch word of 4096 gives 1.0, and 2048 below gives 0.5.
    EXPECT_EQ(voice.pitchRatio, 1.0f);

    voice.dirty = 0;
    voice.state = voice_state::kPlaying;
    // A second call with the same key updates only the slot, without restarting the voice or
    // marking it dirty.
    effects.StartPositional(kCarEngineEffect, keyWord, 30.0f, 40.0f, 256, 2048, 2000, 0);
    EXPECT_EQ(voice.state, voice_state::kPlaying);
    EXPECT_EQ(voice.dirty, 0u);
    EXPECT_EQ(slot->x, 30.0f);
    EXPECT_EQ(slot->pitch, 0.5f);
    EXPECT_EQ(slot->heading, 256);
    // The next listener update applies it: Doppler from the car's own motion.
    Listener({0, 0, 0, 0, 0, 0});
    // The Doppler term uses the cosine of the car's heading minus the direction from the listener,
    // with the car speed scaled like the listener's.
    const int32_t angle = PanAngle(30.0f, 40.0f);
    const float carSpeed = 2000 * 0.00024f;
    EXPECT_FLOAT_EQ(voice.pitchRatio,
                    0.5f * (1.3252f - CosineStep(256 - angle) * carSpeed) / 1.3252f);
}

} // namespace
} // namespace cvn
