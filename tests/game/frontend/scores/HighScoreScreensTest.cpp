// The high-score table page and the name entry: golden dumps, the lower
// window's rows, the tenth place's digits, a scripted wheel and pedal entry
// written to the file, the countdown's default name, the full name's choice,
// the repeat delay and the fly-in's end.
#include "game/frontend/scores/HighScoreScreens.h"
#include "FrontendHarness.h"
#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "fixtures/HighScoreFileWriter.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/scores/HighScores.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"
#include "scene/Blits.h"
#include "support/SoundWordRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace cvn {
namespace {

class HighScoreScreensTest : public testing::Test
{
protected:
    HighScoreScreensTest()
    {
        harness.InitGame();
        LoadHighScores();
    }
    // The wheel on item p of 13.
    static void Wheel(int p)
    {
        float position = -2048.0f + (static_cast<float>(p) + 0.5f) * 4096.0f / 13.0f;
        if (p == 0 || p == 12) {
            position = p == 0 ? -2048.0f : 2047.0f; // full lock: the fastest repeat
        }
        gWheelPosition.store(static_cast<std::int16_t>(position));
        gWheelValue.store(position / 2048.0f);
    }
    // A pedal stroke: released for a frame, then pressed for a frame.
    void Pedal()
    {
        test::FakeControls::SetAccelerator(0);
        harness.Frame();
        test::FakeControls::SetAccelerator(4096);
        harness.Frame();
        test::FakeControls::SetAccelerator(0);
    }
    // A top-ten time on track 2 in attract mode: the name entry page shows.
    void StartEntry()
    {
        gLinkGroup = 0;
        test::FakeControls::SetAccelerator(0);
        Wheel(6);
        harness.Frame();
        ShowAttractPage(gAttractShownPhase, false); // the game took the page down
        gCarView[gLocalSlot].finished = 1;
        gChosenCar = 7;
        gMirrorTrack = 1;
        SubmitHighScore(2, 65432, 0, 1, 7);
        harness.Frame();
        ASSERT_NE(gNameEntryPageHead, nullptr);
    }

    test::FrontendHarness harness;
};

TEST_F(HighScoreScreensTest, TablePageAsGolden)
{
    for (int row = 0; row < 12; ++row) {
        gHighScoreTable[2][row].time_ms = 61000 + 1000 * static_cast<std::uint32_t>(row);
    }
    gHighScoreTable[2][1].mirror = 1;
    gHighScoreTable[2][1].slot_car = 0x13;
    gHighlightTrack = 2;
    gHighlightRank = 1;
    gHighScoreEntered[2][1] = 1;
    SetTimer(20000);
    SimulationLock lock(*gSimulationMutex); // called outside a frame
    ShowHighScoreTable(true, 2);
    UpdateBlits();
    test::FrontendHarness::ExpectGolden("high_score_table", harness.DumpBlits());
    ShowHighScoreTable(false, 2);
    EXPECT_TRUE(GetBlitList().empty());
}

TEST_F(HighScoreScreensTest, NameEntryPageAsGolden)
{
    harness.config.default_name = "AB";
    StartEntry();
    harness.Frame();
    test::FrontendHarness::ExpectGolden("name_entry", harness.DumpBlits());
}

TEST_F(HighScoreScreensTest, TheLowerWindowAndTheTenthPlace)
{
    gHighlightTrack = 4;
    const std::pair<std::int16_t, std::int32_t> cases[] = {{15, 10}, {20, 16}, {50, 46}, {91, 87},
                                                           {92, 90}, {95, 90}, {99, 90}, {100, 91}};
    for (const auto& [rank, first] : cases) {
        gHighlightRank = rank;
        EXPECT_EQ(LowerWindowFirstRow(4), first) << rank;
        EXPECT_EQ(LowerWindowFirstRow(3), 10) << "another track's page";
    }
    ShowHighScoreTable(true, 4);
    std::vector<std::int32_t> digits;
    for (const BlitPtr& blit : GetBlitList()) {
        if (blit->texture == "DIGIT8") {
            digits.push_back(static_cast<std::int32_t>(blit->cache_word >> 4 & 0xf));
        }
    }
    EXPECT_EQ(digits, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0}));
}

TEST_F(HighScoreScreensTest, AWheelAndPedalEntryIsWrittenToTheFile)
{
    StartEntry();
    // "A": full left until the strip's window reaches its start.
    Wheel(0);
    harness.RunFrames(120);
    ASSERT_EQ(gNameCursor, 0);
    ASSERT_EQ(gStripFirst, 0);
    Pedal();
    // "B": one zone out of the repeat zone keeps the cursor, the next moves it.
    Wheel(2);
    harness.Frame();
    Wheel(3);
    harness.Frame();
    ASSERT_EQ(gNameCursor, 1);
    Pedal();
    EXPECT_STREQ(gEnteredName, "AB");
    // The end symbol: full right.
    Wheel(12);
    harness.RunFrames(240);
    ASSERT_EQ(gNameCursor, kStripEnd);
    Pedal();
    EXPECT_EQ(gNameEntryActive, 0);
    EXPECT_EQ(gAttractPhase, 4) << "the phase before track 2's table";
    EXPECT_STREQ(gHighScoreTable[2][0].name, "AB");
    EXPECT_EQ(harness.config.default_name, "AB");
    const std::string file = fixtures::ReadFileBytes(harness.sandbox.Root() / "highscores.bin");
    EXPECT_EQ(file.substr(fixtures::HighScoreRowOffset(2, 0), 16), std::string("\x98\xff\x00\x00"
                                                                               "AB\0\0\0\0\0\0\0"
                                                                               "\x00\x01\x07",
                                                                               16));
    harness.Frame();
    EXPECT_EQ(gAttractShownPhase, 5) << "track 2's table follows";
}

TEST_F(HighScoreScreensTest, LeftAloneTheEntryEndsWithTheDefaultName)
{
    harness.config.default_name = "KEEPER";
    StartEntry();
    EXPECT_STREQ(gEnteredName, "KEEPER");
    harness.RunFrames(25 * 60);
    EXPECT_EQ(gNameEntryActive, 0);
    EXPECT_STREQ(gHighScoreTable[2][0].name, "KEEPER");
}

// The page going plays its end sound and starts the results music's delay.
TEST_F(HighScoreScreensTest, TheEntryPageEndStartsTheMusicDelay)
{
    StartEntry();
    test::SoundWordRecorder sound;
    gSoundEnabled = 1;
    harness.controls.Press(kControlAbort);
    ASSERT_TRUE(harness.RunUntil([] { return gNameEntryPageHead == nullptr; }, 10));
    EXPECT_EQ(gEndMusicDelayTime, test::FrontendHarness::Now());
    const std::vector<std::uint16_t> words = sound.Words();
    constexpr std::uint16_t kNameEntryEndSound = 0x805e;
    EXPECT_NE(std::find(words.begin(), words.end(), kNameEntryEndSound), words.end())
        << testing::PrintToString(words);
}

TEST_F(HighScoreScreensTest, EightLettersLeaveOnlyDeleteAndEnd)
{
    harness.config.default_name = "ABCDEFGH";
    StartEntry();
    Wheel(0);
    harness.Frame();
    EXPECT_EQ(gNameCursor, kStripDelete);
    Wheel(12);
    harness.Frame();
    EXPECT_EQ(gNameCursor, kStripEnd);
    Wheel(0);
    harness.Frame();
    Pedal();
    EXPECT_STREQ(gEnteredName, "ABCDEFG") << "delete";
    EXPECT_EQ(gNameEntryActive, 1);
}

TEST_F(HighScoreScreensTest, RepeatDelay)
{
    EXPECT_EQ(NameRepeatDelay(-2048), 50);
    EXPECT_EQ(NameRepeatDelay(-2028), 50);
    EXPECT_EQ(NameRepeatDelay(-2048 + 630), 999);
    EXPECT_EQ(NameRepeatDelay(-2048 + 631), 1001);
}

TEST_F(HighScoreScreensTest, AFlyInEndsOnItsLayoutPlace)
{
    test::FrontendHarness::SetFrameMs(0.0);
    EXPECT_FLOAT_EQ(WobbleAmplitude(), 65535.0f) << "no frame time yet: a 30 Hz frame";
    test::FrontendHarness::SetFrameMs(100.0 / 3.0);
    ShowHighScoreTable(true, 1);
    BlitPtr icon;
    for (const BlitPtr& blit : GetBlitList()) {
        if (blit->texture.starts_with("HSICON")) {
            icon = blit;
            break;
        }
    }
    ASSERT_NE(icon, nullptr);
    const auto endX = static_cast<float>(static_cast<std::int16_t>(icon->cache_word & 0xffff));
    const auto endY = static_cast<float>(static_cast<std::int16_t>(icon->cache_word >> 16));
    for (int frame = 0; frame < 1000 && (icon->cache_word >> 33 & 1) == 0; ++frame) {
        UpdateBlits();
        ASSERT_FALSE(std::isnan(icon->x));
    }
    EXPECT_EQ(icon->cache_word >> 33 & 1, 1);
    EXPECT_FLOAT_EQ(icon->x, endX);
    EXPECT_FLOAT_EQ(icon->y, endY);
}

} // namespace
} // namespace cvn

namespace cvn {
namespace {

TEST(HighScoreScreensDataTest, PicturesMissingFromTheDataAreDrawnAsMissing)
{
    test::FrontendHarness::Options options;
    options.missing = {"TRACKNAME4", "TRACKNAME4A", "JXLNTDRIVER1", "HSICON1"};
    test::FrontendHarness harness(options);
    harness.InitGame();
    gLanguage = kLanguageJapanese;
    ShowHighScoreTable(true, 2);
    EXPECT_NO_THROW(UpdateBlits());
    EXPECT_NE(gTablePageHead, nullptr);
    // Each missing picture keeps its place on the page and is marked missing,
    // so the renderer draws the missing texture rather than texture 0; the
    // title without its Japanese picture keeps the other one.
    std::set<std::string> missing;
    std::set<std::string> found;
    for (const BlitPtr& blit : GetBlitList()) {
        (blit->sprite.texture_missing != 0 ? missing : found).insert(blit->texture);
    }
    EXPECT_EQ(missing, (std::set<std::string>{"HSICON1", "TRACKNAME4", "TRACKNAME4A"}));
    EXPECT_EQ(found.count("XLNTDRIVER1"), 1u);
}

} // namespace
} // namespace cvn
