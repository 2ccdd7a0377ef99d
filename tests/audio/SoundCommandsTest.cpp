// The game's sound words as they reach the dispatcher.
#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameClockWait.h"
#include "input/CabinetInputs.h"

#include "support/LogCapture.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

using Words = std::vector<uint16_t>;

class SoundCommands : public testing::Test
{
protected:
    // The input state is reset in both the constructor and the destructor, so every test starts
    // and ends from the same state.
    SoundCommands() { ResetCabinetInputState(); }
    ~SoundCommands() override { ResetCabinetInputState(); }

    // The commands sent since the last call, each as the game's words.
    void ExpectSent(const std::vector<Words>& expected) { EXPECT_EQ(sound.Take(), expected); }

    test::LogCapture log;
    test::SoundWordRecorder sound;
};

TEST_F(SoundCommands, BeforeEnableSoundOnlyTheMusicAndTheEnableWordGo)
{
    // Before EnableSound this call returns 1 and sends nothing. After it, the same call returns 0
    // and the word goes out.
    EXPECT_EQ(SendSoundCommand(0x8043), 1);
    StopAllEffects();
    StopEngineSounds();
    ExpectSent({});
    // PlayMusic goes out even before EnableSound.
    EXPECT_EQ(PlayMusic(2, 1), 1);
    ExpectSent({{0x8050}});
    EXPECT_EQ(EnableSound(), 1);
    ExpectSent({{0x8002}});
    EXPECT_EQ(SendSoundCommand(0x8043), 0);
    StopAllEffects();
    StopEngineSounds();
    ExpectSent({{0x8043}, {0x801a}, {0x8022}});
}

TEST_F(SoundCommands, ArgumentWordsAreBuiltAsTheSoundBoardReadsThem)
{
    gLoopSoundKeys = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Key 3, scale 200 keeps its low 7 bits (72); x, z scaled by 3/10 toward zero.
    PlaySoundAtPosition(0x805f, 3, 200, -1000, 32767);
    ExpectSent({{0x805f, 3 * 128 + 72, static_cast<uint16_t>(-300), 9830}});
    // -1000000 * 3/10 = -300000 = -2344 * 128 + 32; 1e9 * 3 wraps in 32 bits to
    // -1294967296, / 10 = -129496729 = -1011694 * 128 + 103.
    SetSoundListener(-1000000, 1000000000, 1000, 0x1234, 0x0456);
    ExpectSent({{0x8019, static_cast<uint16_t>(-2344), static_cast<uint16_t>(-1011694),
                 (32 << 8) | 103, 3725, 0x1234, 0x0456}});
    // Speed keeps its low 16 bits: 0x2345 * 447 / 120 = 33633.
    SendCarSound(5, 80, 128, -128, 0x12345, 0x01FF, 0x9234, 0xFFFF);
    ExpectSent({{0x8031, 0x1234, 0, 5 * 128 + 80, 0, static_cast<uint16_t>(-1), (38 << 8) | 90,
                 33633, 0x01FF}});
    SendCarSound(5, 80, 0, 0, 0, 0, 3000, -80);
    ExpectSent({{0x8031, 3000, 0x7FB0, 5 * 128 + 80, 0, 0, 0, 0, 0}});
    StopSoundByKey(200);
    // The key sits in the same place as in the words above: 200 · 128 = 25600, with nothing in the
    // low 7 bits.
    ExpectSent({{0x801b, static_cast<uint16_t>(200 * 128)}});
    SendSoundCommand2(0x8082, 0, 255);
    ExpectSent({{0x8082, 0, 255}});
    const uint16_t args[] = {1, 2, 3};
    SendSoundWords(0x805f, args);
    // An empty argument list sends the word on its own.
    SendSoundWords(0x801a, {});
    ExpectSent({{0x805f, 1, 2, 3}, {0x801a}});
}

TEST_F(SoundCommands, LoopedSoundsClampTheirLevelAndStopAtLevelZero)
{
    gLoopSoundKeys = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Level 300 goes out as 255. A level of 0 sends a stop word for the slot's key, and the call
    // returns 4.
    EXPECT_EQ(UpdateLoopSound(2, 900, 300), 0);
    EXPECT_EQ(UpdateLoopSound(0, 100, 7), 0);
    EXPECT_EQ(UpdateLoopSound(3, 100, 0), 4);
    ExpectSent({{0x806c, 12 * 128, 900, 255}, {0x8073, 10 * 128, 100, 7}, {0x801b, 13 * 128}});
    // The twin of index i uses key slot i + 4: index 0 uses slot 4, which holds key 14, and index
    // 3 uses slot 7, which holds key 17.
    EXPECT_EQ(UpdateLoopSoundTwin(0, 5, 6), 0);
    EXPECT_EQ(UpdateLoopSoundTwin(3, 5, 0), 4);
    ExpectSent({{0x806f, 14 * 128, 5, 6}, {0x801b, 17 * 128}});
    // Index 4 with level 1 sends nothing, even though the call returns 0.
    EXPECT_EQ(UpdateLoopSound(4, 1, 1), 0);
    ExpectSent({});
}

TEST_F(SoundCommands, EngineWordFollowsTheEngineIndex)
{
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0, 0x8033}, {1, 0x8035}, {2, 0x8034}, {3, 0x8036}, {9, 0x8033}};
    for (auto [index, word] : cases) {
        gEngineSoundIndex = index;
        SendEngineSound(0x8123, 0xFFFF);
        SendEngineSoundStart(7000, 0xFFFF);
        SendEngineSoundStart(7000, -80);
        // Both values keep their low 15 bits: 0x8123 becomes 0x0123, 0xFFFF becomes 0x7FFF, and
        // -80 (0xFFB0) becomes 0x7FB0.
        ExpectSent({{word, 0x0123, 0x7FFF}, {word, 7000, 0}, {word, 7000, 0x7FB0}});
    }
    EXPECT_EQ(gEngineSoundIndex.load(), 0) << "an index above 3 is reset";
}

TEST_F(SoundCommands, MusicWordsAndTheRadioLamp)
{
    struct Case
    {
        int mode;
        int station;
        uint16_t word;
        bool lampOn;
    };
    const Case cases[] = {
        {2, 10, 0x8056, true},  {2, 7, 0x8055, false}, {3, 7, 0x8053, false},
        {2, 0, 0x8052, true},   {2, 6, 0x805a, true},  {3, 3, 0x80d9, false},
        {3, 12, 0x8055, false}, {0, 4, 0x8055, true},  {2, 15, 0x8055, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayMusic(c.mode, c.station), 1);
        ExpectSent({{c.word}});
        EXPECT_EQ((SetLamps(0) & kLampRadio) != 0, c.lampOn) << c.mode << " " << c.station;
    }
    StartTrackMusic(4);
    StopTrackMusic(4);
    ExpectSent({{0x8054}, {0x8055}});
}

TEST_F(SoundCommands, WordsWithoutBit15ReachNoQueue)
{
    // A first word without bit 15 (0x0042 or 0x0019) returns -1 and nothing is recorded.
    EXPECT_EQ(SoundCall(0x0042), -1);
    const uint16_t words[] = {0x0019, 1, 2};
    EXPECT_EQ(SoundCallWords(words), -1);
    ExpectSent({});
    EXPECT_EQ(SoundCall(0x8043), 1);
    EXPECT_EQ(SoundCallWords(words), -1);
    const uint16_t listener[] = {0x8019, 1, 2, 3, 4, 5, 6};
    // The call returns the number of words sent: the code and its six arguments, 7 in all.
    EXPECT_EQ(SoundCallWords(listener), 7);
    ExpectSent({{0x8043}, {0x8019, 1, 2, 3, 4, 5, 6}});
}

TEST_F(SoundCommands, MoreThanEightArgumentsFailTheCountCheck)
{
    const uint16_t words[] = {0x8031, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine arguments follow the code, one over the limit of 8, so nothing is sent and the count
    // check logs the mismatch.
    SoundCallWords(words);
    ExpectSent({});
    EXPECT_TRUE(log.Contains("Expected 8 but got 9")) << log.Text();
}

TEST_F(SoundCommands, KeysComeFromOneWrappingCounter)
{
    // Each Assign call returns the last key it handed out. Car and source keys use 0 to 27, so the
    // loop keys continue at 28 and end at 36.
    EXPECT_EQ(AssignCarSoundKeys(), 27);
    EXPECT_EQ(gCarSoundKeys[0], 0);
    EXPECT_EQ(gSourceSoundKeys[0], 8);
    EXPECT_EQ(AssignLoopSoundKeys(), 36);
    EXPECT_EQ(gLoopSoundKeys[0], 28);
    // Keys are uint8_t, so after 256 calls the counter wraps round to the same key.
    const uint8_t key = NextSoundKey();
    for (int i = 0; i < 255; ++i) {
        NextSoundKey();
    }
    EXPECT_EQ(NextSoundKey(), key) << "256 keys later the same key again";
}

// The wait hook below captures nothing, so it reports back through these globals.
int64_t gWaitTarget = -1;
size_t gWordsBeforeWait = 0;
test::SoundWordRecorder* gRecorder = nullptr;

TEST_F(SoundCommands, TheResetWordStopsEffectsAndWaits100MsOfGameClock)
{
    ResetGameClockState();
    // The clock starts at a known value, so the wait target can be checked as kGameClockResetMs +
    // 100.
    gGameClockMs = kGameClockResetMs;
    EnableSound();
    // Discards EnableSound's word, so the final ExpectSent sees only the reset's words.
    sound.Take();
    gWaitTarget = -1;
    gRecorder = &sound;
    // The wait moves the clock itself; the words must be out before it starts.
    SetGameClockWait([](int64_t untilMs) {
        gWaitTarget = untilMs;
        gWordsBeforeWait = gRecorder->Words().size();
        // The hook moves the clock to the target itself, so the wait ends at once.
        gGameClockMs.store(untilMs);
    });
    EXPECT_EQ(SendSoundCommand(kSoundResetAll), 1);
    // The hook is removed before the checks, so it does not outlast this test.
    SetGameClockWait(nullptr);
    EXPECT_EQ(gWaitTarget, kGameClockResetMs + 100) << "100 ms of game clock from the call";
    EXPECT_EQ(gWordsBeforeWait, 2u) << "the stop and the reset go out before the wait";
    ExpectSent({{0x801a}, {0x8000}});
    ResetGameClockState();
}

TEST(SoundCommandsWithoutAudio, NothingIsSentWithoutADispatcher)
{
    // Outside the fixture there is no dispatcher, and both calls return -1 instead of the 1 they
    // return in the fixture tests.
    ASSERT_EQ(AudioCommandDispatcher::Get(), nullptr);
    EXPECT_EQ(SoundCall(0x8043), -1);
    EXPECT_EQ(PlayMusic(2, 1), -1);
}

} // namespace
} // namespace cvn
