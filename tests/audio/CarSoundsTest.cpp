// The car sound handler: the engine's layers, other cars' engines through the
// effects engine, and the reverb words.
#include "audio/CarSounds.h"
#include "audio/AudioHandler.h"
#include "audio/AudioMixerState.h"
#include "audio/AudioRom.h"
#include "audio/SoundEffects.h"
#include "audio/VoiceControl.h"

#include "fixtures/AudioRomImage.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace cvn {
namespace {

// Command codes handed straight to CarSounds::Handle; the trailing comments give the matching
// 0x80xx word for each.
constexpr uint16_t kStopEngine = 0;
constexpr uint16_t kOtherCar = 6;          // 0x8031
constexpr uint16_t kEngineDescriptor0 = 7; // 0x8033
constexpr uint16_t kEngineDescriptor2 = 9; // 0x8035
constexpr uint16_t kReverbWet = 12;        // 0x8038
constexpr uint16_t kReverbPreset = 15;     // 0x803B

// Default tables plus looping 1000-sample descriptors for samples 14..16, 180..182 and 89. Each
// base note is 40 plus the sample's last digit (15 gives 45, 182 gives 42), and FillUnusedSamples
// fills every other slot.
fixtures::AudioRomImage CarImage()
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    for (int sample : {14, 15, 16, 180, 181, 182, 89}) {
        image.Sample(sample, {.end = 1000, .loopEnd = 1000, .baseNote = 40 + sample % 10});
    }
    image.FillUnusedSamples();
    return image;
}

struct CarRig
{
    // Members initialize in declaration order, and effects and cars are built from rom, state and
    // voices, so those must be declared first. The descriptors and tables load in the body, once
    // every member exists.
    CarRig() : rom(CarImage().Image()), effects(rom, voices), cars(rom, state, voices, effects)
    {
        rom.LoadSampleDescriptors();
        rom.LoadTables();
    }
    // Copies the arguments in order into the command, counting them, then hands it to the car
    // handler with two idle handlers as its own and output handlers.
    void Send(uint16_t code, std::initializer_list<uint16_t> args = {})
    {
        AudioCommand command;
        command.code = code;
        for (uint16_t arg : args) {
            command.args[command.argCount++] = arg;
        }
        cars.Handle(command, self, output);
    }

    AudioRom rom;
    AudioMixerState state;
    VoiceControlPool voices;
    SoundEffects effects;
    CarSounds cars;
    IdleAudioHandler self;
    IdleAudioHandler output;
};

TEST(CarSounds, SameDescriptorOnlyUpdatesAnotherRestartsTheLayers)
{
    CarRig rig;
    // Descriptor 0 at 3000 rpm starts layer 0 on sample 15 and leaves layer 3 without a voice.
    rig.Send(kEngineDescriptor0, {3000, 100});
    const EngineSound& engine = rig.cars.Engine();
    ASSERT_EQ(engine.state, kEngineRunning);
    VoiceControl* layer0 = engine.layers[0].voice;
    ASSERT_NE(layer0, nullptr);
    EXPECT_EQ(engine.layers[3].voice, nullptr);
    EXPECT_EQ(layer0->sample, 15);
    EXPECT_EQ(layer0->state, voice_state::kStartRequested);
    EXPECT_EQ(layer0->level, 90);
    EXPECT_EQ(layer0->pan, 120u);
    EXPECT_EQ(layer0->priority, 128);
    EXPECT_EQ(layer0->pitchRatio, 1.0f);
    // Load 100: (100 + 80)·0.025 = 4.5 in layer 0's load table, plus its rpm
    // table at 3.0 (load above 0); the first volume is that level times 0.707.
    const float level0 = (0.4f + 0.5f * (0.6f - 0.4f)) + 0.65f;
    EXPECT_FLOAT_EQ(layer0->volume, level0 * 0.707f);

    // Marks the voice as playing and clean, so the next word shows only what an update touches.
    layer0->state = voice_state::kPlaying;
    layer0->dirty = 0;
    // The same descriptor at twice the rpm causes no restart: only pitch and volume are flagged,
    // and the ratio doubles from 1.0 to 2.0.
    rig.Send(kEngineDescriptor0, {6000, 100});
    EXPECT_EQ(layer0->state, voice_state::kPlaying);
    EXPECT_EQ(layer0->dirty, voice_dirty::kPitchRatio | voice_dirty::kVolume);
    EXPECT_EQ(layer0->pitchRatio, 2.0f);

    // Another descriptor restarts the layer on the same voice, with sample 182 and the pitch ratio
    // back at 1.0.
    rig.Send(kEngineDescriptor2, {2800, 100});
    EXPECT_EQ(engine.layers[0].voice, layer0);
    EXPECT_EQ(layer0->state, voice_state::kStartRequested);
    EXPECT_EQ(layer0->sample, 182);
    EXPECT_EQ(layer0->pitchRatio, 1.0f);

    rig.Send(kStopEngine);
    EXPECT_EQ(engine.state, 0);
    EXPECT_EQ(layer0->state, voice_state::kStopped);
    // After a stop the voice is stopped, but the engine still holds it.
    EXPECT_EQ(layer0->allocated, 1) << "stays taken until the engine is reset";
}

TEST(CarSounds, RpmAndLoadAreClamped)
{
    struct Case
    {
        uint16_t rpm;
        uint16_t load;
        int32_t wantRpm;
        int32_t wantLoad;
    };
    // Rpm above 9999 and load above 399 are cut down. The load word is read as signed, so 65436
    // (-100) is raised to the floor of -80.
    for (const Case& c :
         {Case{12000, 0, 9999, 0}, Case{1000, 500, 1000, 399},
          Case{1000, static_cast<uint16_t>(-100), 1000, -80}, Case{1000, 0x7FFF, 1000, -1}}) {
        CarRig rig;
        rig.Send(kEngineDescriptor0, {c.rpm, c.load});
        EXPECT_EQ(rig.cars.Engine().rpm, c.wantRpm);
        EXPECT_EQ(rig.cars.Engine().load, c.wantLoad);
    }
}

TEST(CarSounds, ReverbWordsNeedAPresetAndAValidNumber)
{
    CarRig rig;
    const ReverbLevels before = rig.state.reverb.Levels();
    // While no preset is set, a wet word changes nothing, and neither does preset 13.
    rig.Send(kReverbWet, {4096, 8192});
    rig.Send(kReverbPreset, {13});
    const ReverbLevels after = rig.state.reverb.Levels();
    EXPECT_EQ(after.preset, before.preset);
    EXPECT_EQ(after.target1, before.target1);
    EXPECT_EQ(after.target2, before.target2);

    rig.Send(kReverbPreset, {2});
    // With preset 2, the wet arguments are scaled by 1/8192: 4096 gives target2 half of wetScale2,
    // and 8192 gives target1 all of wetScale1.
    rig.Send(kReverbWet, {4096, 8192});
    const ReverbPreset& preset = *FindReverbPreset(2);
    EXPECT_EQ(rig.state.reverb.Levels().preset, 2);
    EXPECT_FLOAT_EQ(rig.state.reverb.Levels().target2, 0.5f * preset.wetScale2);
    EXPECT_FLOAT_EQ(rig.state.reverb.Levels().target1, preset.wetScale1);
}

TEST(CarSounds, OtherCarsEngineReachesThePositionalStartWithTheTablesParameter)
{
    CarRig rig;
    // Key 5, scale 80; load 30: point (110)·0.05 = 5.5 between 62 and 69.
    const uint16_t keyWord = 5 * 128 + 80;
    // Point 5.5 lies halfway between 62 and 69, so paramA is 62 + 0.5·7 = 65.5, stored as 65.
    rig.Send(kOtherCar, {3000, 30, keyWord, 0, 1, (2 << 8) | 64, 500, 0x40});
    const SoundSlot* slot = rig.effects.Slots().FindKey(5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->kind, SlotKind::CarPositional);
    EXPECT_EQ(slot->voice->paramA, 65);
    EXPECT_EQ(slot->voice->paramB, 0);
    EXPECT_EQ(slot->x, 2.0f / 128.0f);
    EXPECT_EQ(slot->z, 1.5f);
    EXPECT_EQ(slot->heading, 0x40);
    // The pitch is rpm times 0.000562 held with twelve fraction bits. For 3000 rpm that is 1.686;
    // times 4096 it is 6905.856, cut to 6905, then divided by 4096.
    EXPECT_EQ(slot->pitch,
              static_cast<float>(static_cast<int32_t>(3000 * 0.000562f * 4096.0f)) / 4096.0f);
    EXPECT_EQ(rig.cars.Keys()[0], keyWord);
    // Seven keys fill the table; an eighth car gets nothing until a reset.
    for (uint16_t key = 6; key < 12; ++key) {
        rig.Send(kOtherCar, {3000, 30, static_cast<uint16_t>(key * 128 + 80), 0, 0, 0, 0, 0});
    }
    // Keys 5..11 have taken all seven entries, so key 12 gets no slot.
    rig.Send(kOtherCar, {3000, 30, 12 * 128 + 80, 0, 0, 0, 0, 0});
    EXPECT_EQ(rig.effects.Slots().FindKey(12), nullptr);
    // Reset empties the key table, so the same word for key 12 now finds a slot.
    rig.cars.Reset();
    rig.Send(kOtherCar, {3000, 30, 12 * 128 + 80, 0, 0, 0, 0, 0});
    EXPECT_NE(rig.effects.Slots().FindKey(12), nullptr);
}

} // namespace
} // namespace cvn
