// The game timer on the low clock word, the option word, the tournament mask
// and the view selection.
#include "game/frontend/kit/GameOptions.h"
#include "FrontendHarness.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "game/race/link/LinkItems.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Each test case constructs a fresh harness member, so the clock and option globals the cases
// below set are prepared by that harness before every body runs.
class GameOptionsTest : public testing::Test
{
protected:
    test::FrontendHarness harness;
};

TEST_F(GameOptionsTest, TimerCases)
{
    // The clock is set to a fixed nonzero start, so each timer call below measures from a known
    // point and the advances are exact.
    test::FrontendHarness::SetClock(100000);
    // A zero timer is already expired, and a timer of 1 is not expired until the clock advances by
    // one.
    SetTimer(0);
    EXPECT_TRUE(IsTimerExpired());
    SetTimer(1);
    EXPECT_FALSE(IsTimerExpired());
    test::FrontendHarness::Advance(1);
    EXPECT_TRUE(IsTimerExpired());

    // Extending before expiry is checked here. With no clock advance in between, a 300 timer
    // extended by 700 reads zero remaining and counts as expired.
    SetTimer(300);
    ExtendTimer(700);
    EXPECT_EQ(GetTimerRemaining(), 0);
    EXPECT_TRUE(IsTimerExpired());

    SetTimer(1000);
    test::FrontendHarness::Advance(1250);
    // Remaining is not clamped at zero: 1000 − 1250 = −250.
    EXPECT_EQ(GetTimerRemaining(), -250);
    ExtendTimer(60000);
    // The extension is counted from the timer's original start rather than from now. The new
    // duration of 60000 minus the 1250 already elapsed gives 58750.
    EXPECT_EQ(GetTimerRemaining(), 58750);
    EXPECT_EQ(GetTimerDuration(), 60000);
}

TEST_F(GameOptionsTest, TimerAcrossTheLowClockWords)
{
    // The low 32 bits pass 0x7FFFFFFF (signed wrap) and 0xFFFFFFFF (unsigned wrap).
    for (const std::int64_t start :
         {std::int64_t{0x7FFFFFFF} - 500, std::int64_t{0xFFFFFFFF} - 500}) {
        // Each start sits 500 below a wrap point, so the first advance of 1000 crosses that point
        // halfway through.
        test::FrontendHarness::SetClock(start);
        SetTimer(2000);
        test::FrontendHarness::Advance(1000);
        // Printing start in hex on failure shows which of the two wrap points broke.
        EXPECT_EQ(GetTimerRemaining(), 1000) << std::hex << start;
        EXPECT_EQ(GetTimerElapsed(), 1000);
        EXPECT_FALSE(IsTimerExpired());
        test::FrontendHarness::Advance(1000);
        // After the full 2000 has elapsed, remaining is exactly 0, and 0 counts as expired.
        EXPECT_TRUE(IsTimerExpired());
        EXPECT_EQ(GetTimerRemaining(), 0);
    }
}

TEST_F(GameOptionsTest, OptionWord)
{
    // The second argument becomes gOptionLaps. Across this test, 10 stays 10, −5 becomes 0 and 150
    // becomes 99, so the laps are kept within 0..99.
    DecodeGameOptions(0x00030038, 10);
    EXPECT_EQ(gOptionMode, 0);
    EXPECT_EQ(gOptionTrack, 255);
    EXPECT_EQ(gOptionCar, 0);
    EXPECT_EQ(gOptionTransmission, 0);
    EXPECT_EQ(gOptionDrones, 0);
    EXPECT_EQ(gOptionFlag, 0);
    EXPECT_EQ(gTournamentMask, 3u);
    EXPECT_EQ(gOptionLaps, 10);

    struct Case
    {
        std::uint32_t word;
        std::uint8_t car;
    };
    // Each word is decoded with zero laps, and only the car field is checked. Two different words
    // both give 255.
    for (const Case c : {Case{0x300, 255}, Case{0x3c0, 255}, Case{0x2c0, 11}, Case{0x100, 4}}) {
        DecodeGameOptions(c.word, 0);
        EXPECT_EQ(gOptionCar, c.car) << std::hex << c.word;
    }
    // Three bits are OR'ed onto one base word, and together they set the mode to 2 and the
    // transmission, drone and flag fields to 255.
    DecodeGameOptions(0xA804 | 0x4000 | 0x1000, -5);
    EXPECT_EQ(gOptionMode, 2);
    EXPECT_EQ(gOptionTransmission, 255);
    EXPECT_EQ(gOptionDrones, 255);
    EXPECT_EQ(gOptionFlag, 255);
    EXPECT_EQ(gOptionLaps, 0);
    DecodeGameOptions(0, 150);
    EXPECT_EQ(gOptionLaps, 99);
}

TEST_F(GameOptionsTest, gTournamentMask)
{
    gTournamentMask = 0x0f;
    // Clearing node 3 removes only bit 3: 0x0f becomes 0x07.
    SetNodeTournament(3, false);
    EXPECT_EQ(gTournamentMask, 0x07u);
    gTournamentMask = 0;
    SetNodeTournament(3, true);
    EXPECT_EQ(gTournamentMask, 0x08u);
    // Node 35 is taken modulo 32 to give 3, which is bit 3, the one just set.
    EXPECT_TRUE(IsNodeInTournament(35)) << "node taken modulo 32";
    // With only bit 3 set, tournament mode reads false, but setting node 0 turns it on. So the
    // check does not just look for a nonzero mask.
    EXPECT_FALSE(IsTournamentMode());
    SetNodeTournament(0, true);
    EXPECT_TRUE(IsTournamentMode());
}

TEST_F(GameOptionsTest, ViewSelectSendsNothingWithTheCabinetSwitchesAtZero)
{
    harness.InitGame();
    // Link messages sent during setup are cleared, so only this test's messages are counted.
    harness.link.ClearSent();
    SimulationLock lock(*gSimulationMutex); // called outside a frame
    // Three frames of switch reads with every switch at zero must put nothing on the link.
    for (int frame = 0; frame < 3; ++frame) {
        ReadSwitches(2);
        UpdateViewSelect();
    }
    EXPECT_TRUE(harness.link.Sent().empty());
    // A tournament that asks for the view gets it every frame.
    gOptionMode = 1;
    // Together with option mode 1, switch bit 0x8000 makes a single UpdateViewSelect call send
    // exactly one view-change event.
    gSwitchWord1 = 0x8000;
    UpdateViewSelect();
    const std::vector<test::SentMessage> sent = harness.link.SentEvents(kViewChange);
    // ASSERT rather than EXPECT, so the indexing below never runs on an empty result.
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<LinkEventItem> items = sent[0].Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].value, 1);
}

} // namespace
} // namespace cvn
