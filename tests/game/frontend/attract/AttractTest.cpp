// The attract sequence frame by frame: the order of the pages and the rare
// cycle, the radio button's hold and skip, the start pedal, the link group,
// and the table page a submitted time asks for.
#include "FrontendHarness.h"
#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/InputAction.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/frontend/scores/HighScores.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace cvn {
namespace {

constexpr double kStepMs = 200.0;

// Every test starts from a fresh InitGame with the link group settled at 0; until a group is
// settled no attract page runs, as NothingRunsBeforeTheLinkGroupIsSettled shows.
class AttractTest : public testing::Test
{
protected:
    AttractTest()
    {
        harness.InitGame();
        gLinkGroup = 0;
    }
    // The pages shown, in order, over frames of kStepMs until done or the limit.
    std::vector<std::int32_t> Pages(int frames, std::int32_t until = -2)
    {
        // Only changes of the shown page are recorded, so a page that lasts many frames appears
        // once.
        std::vector<std::int32_t> pages;
        for (int i = 0; i < frames; ++i) {
            harness.Frame(kStepMs);
            if (pages.empty() || pages.back() != gAttractShownPhase) {
                pages.push_back(gAttractShownPhase);
                // The size check keeps a run from stopping on its first entry when that entry is
                // already `until`. With the default of -2 the loop runs every frame unless a page
                // numbered -2 is shown.
                if (gAttractShownPhase == until && pages.size() > 1) {
                    break;
                }
            }
        }
        return pages;
    }
    // The page after old in this cycle.
    std::int32_t After(std::int32_t old)
    {
        // Setting the phase and an expired timer makes the next frame end page `old` and choose
        // its successor. The frame passes 0 ms, so no other timer moves.
        gAttractPhase = old;
        SetTimer(0);
        harness.Frame(0.0);
        return gAttractShownPhase;
    }

    test::FrontendHarness harness;
};

TEST_F(AttractTest, TheFirstCycleSkipsTheRarePagesUntilTheWrap)
{
    harness.Frame(kStepMs);
    // The first frame opens on page 20, which has an 8000 ms timer.
    EXPECT_EQ(gAttractShownPhase, 20);
    EXPECT_EQ(GetTimerDuration(), 8000);
    const std::vector<std::int32_t> pages = Pages(4000, 22);
    // Before the first wrap, 22 is skipped after 21. After 27 wraps to 1, the next pass shows
    // every page, including 6, 7, 16 and 17, and the run stops at the first 22.
    EXPECT_EQ(pages,
              (std::vector<std::int32_t>{20, 21, 23, 24, 25, 26, 27, 1,  2,  3,  4,  5,  6,  7, 8,
                                         9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(gAttractCycle, 5);
}

TEST_F(AttractTest, NextPageRules)
{
    harness.Frame();
    // gAttractCycle is set directly so that each rule can be checked without waiting for whole
    // cycles.
    gAttractCycle = 5;
    EXPECT_EQ(After(5), 6) << "a rare cycle";
    gAttractCycle = 6;
    EXPECT_EQ(After(5), 8) << "6 and 7 skipped";
    EXPECT_EQ(After(15), 18) << "16 and 17 skipped";
    EXPECT_EQ(After(27), 1);
    EXPECT_EQ(gAttractCycle, 7) << "the wrap counts the cycle";
    gAttractCycle = 9;
    // Cycle 9 counts as a wrap to 10 like any other, and page 1 follows 27 regardless of the
    // cycle.
    EXPECT_EQ(After(27), 1) << "page 1 is taken unchecked";
    EXPECT_EQ(gAttractCycle, 10);
    SetNodeTournament(0, true);
    // With node 0 in tournament play, page 9 is passed over.
    EXPECT_EQ(After(8), 10) << "no advert page in tournament play";
}

TEST_F(AttractTest, MovieFourIsSkippedOnceTheDrawExceedsTheLimit)
{
    harness.Frame();
    EXPECT_EQ(After(19), 20) << "the draw never exceeds 900000 within the first 900 s";
    // The clock jump alone moves page 19's successor from 20 to 21.
    test::FrontendHarness::SetClock(10'000'000'000);
    EXPECT_EQ(After(19), 21);
}

TEST_F(AttractTest, RadioReleasedAfter2000MsEndsThePageAfter2001JumpsToTheTeamPages)
{
    harness.Frame();
    ASSERT_EQ(gAttractShownPhase, 20);
    harness.controls.Press(kControlRadio);
    harness.Frame();
    harness.controls.Release(kControlRadio);
    // This frame comes after a one-frame tap of the radio button. With 2000 ms elapsed, page 20
    // simply gives way to its normal successor.
    harness.Frame(2000.0);
    EXPECT_EQ(gAttractShownPhase, 21) << "2000 ms only ends the page";

    harness.controls.Press(kControlRadio);
    harness.Frame();
    harness.controls.Release(kControlRadio);
    // One more millisecond turns the tap into a jump to page 6. It also resets the cycle count to
    // 0.
    harness.Frame(2001.0);
    EXPECT_EQ(gAttractShownPhase, 6);
    EXPECT_EQ(gAttractCycle, 0);
}

TEST_F(AttractTest, HoldingTheRadioKeepsThePageExceptInTournamentPlay)
{
    harness.Frame();
    harness.controls.Press(kControlRadio);
    // 300 frames of 200 ms is 60 s, far beyond page 20's 8000 ms timer, yet the page never
    // changes.
    EXPECT_EQ(Pages(300), std::vector<std::int32_t>{20}) << "60 s held";

    harness.controls.Drop(kControlRadio);
    SetNodeTournament(0, true);
    harness.controls.Hold(kControlRadio);
    // 60 frames is 12 s, so page 20's timer runs out despite the held button.
    EXPECT_EQ(Pages(60).back(), 21) << "the page ends in tournament play";
}

TEST_F(AttractTest, NothingRunsBeforeTheLinkGroupIsSettled)
{
    gLinkGroup = kNoLinkGroup;
    test::FakeControls::SetAccelerator(0);
    harness.Frame();
    test::FakeControls::SetAccelerator(4096);
    harness.RunFrames(3);
    // Three frames with the pedal at 4096 still show no page, because the link group is unsettled.
    EXPECT_EQ(gAttractShownPhase, kNoAttractPhase);
    EXPECT_EQ(gGameMode, kModeAttract) << "the pedal is ignored";

    gLinkGroup = 0;
    harness.Frame();
    EXPECT_EQ(gGameMode, kModeTrackSelect) << "the armed pedal starts the game";
    EXPECT_EQ(gAttractPhase, kLoadingPhase);
}

TEST_F(AttractTest, ASubmittedTimeShowsItsTracksTableNext)
{
    harness.Frame();
    for (int row = 0; row < kHighScoreTopRows; ++row) {
        // Filling every top row with 61000 ms means 70000 ms makes no top-ten entry on track 3.
        // The submission therefore goes to the table page rather than to name entry.
        gHighScoreTable[3][row].time_ms = 61000;
    }
    gCarView[gLocalSlot].finished = 1;
    SubmitHighScore(3, 70000, 0, 0, 2);
    harness.Frame();
    // Page 11 is shown, with track 3 made current for the race behind it.
    EXPECT_EQ(gAttractShownPhase, 11);
    EXPECT_NE(gTablePageHead, nullptr);
    EXPECT_EQ(gTrackIndex, 3);
    // The table's silent race runs behind it on that track.
    EXPECT_EQ(gDemoRace, 1);
    EXPECT_EQ(gAttractRaceRunning, 1);
    EXPECT_EQ(gRaceSoundsEnabled, 0);
    EXPECT_EQ(gRaceHud, nullptr);
}

TEST_F(AttractTest, ATopTenTimeRunsTheNameEntryPage)
{
    harness.Frame();
    gCarView[gLocalSlot].finished = 1;
    // Track 5's rows are left as InitGame set them, and there 70000 ms earns a name entry.
    SubmitHighScore(5, 70000, 0, 0, 2);
    harness.Frame();
    EXPECT_EQ(gAttractPhase, kNameEntryPhase);
    EXPECT_EQ(gAttractShownPhase, kNameEntryPhase);
    EXPECT_NE(gNameEntryPageHead, nullptr);
    // The name-entry page runs on a 20000 ms timer.
    EXPECT_EQ(GetTimerDuration(), 20000);
}

// The results music after a name entry: the voice and results music more than
// 3 s after the page went, then more than 23 s later the music ends (the demo
// race's own ending while one runs) and the attract music starts.
TEST_F(AttractTest, TheResultsMusicTimers)
{
    harness.Frame(); // sound starts
    harness.sounds.Take();
    // This call exists only to capture the command word for the attract music, so that the
    // expected endings can name it.
    static_cast<void>(StartTrackMusic(gAttractMusic + 8));
    const std::uint16_t music = harness.sounds.Words().back();
    constexpr std::uint16_t kVoice = 0x8043;
    constexpr std::uint16_t kResults = 0x805c;
    const std::set<std::uint16_t> timerWords{kVoice, kResults, 0x805d, 0x8000, music};
    const auto timerSounds = [&] {
        std::vector<std::uint16_t> words;
        // Take drains the pending commands; only each command's first word is compared against the
        // timer set.
        for (const auto& command : harness.sounds.Take()) {
            if (timerWords.count(command.front()) != 0) {
                words.push_back(command.front());
            }
        }
        return words;
    };
    struct Case
    {
        const char* name;
        std::uint8_t demo;
        std::uint8_t music_enabled;
        std::vector<std::uint16_t> end;
    };
    const Case cases[] = {
        {"attract page", 0, 1, {0x8000, music}},
        {"demo race", 1, 1, {0x805d, music}},
        {"music off", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 600000 ms page timer keeps any page change from adding its own sounds during the 26 s
        // below.
        SetTimer(600000); // the page stays
        harness.Frame(0.0);
        gDemoRace = c.demo;
        gMusicEnabled = c.music_enabled;
        gEndMusicTime = 0;
        // Stamping the delay with the current time starts the 3 s wait. The Take that follows
        // drops whatever earlier frames sent.
        gEndMusicDelayTime = test::FrontendHarness::Now();
        harness.sounds.Take();
        harness.Frame(3000.0);
        EXPECT_TRUE(timerSounds().empty()) << "3000 ms is not more than 3000";
        harness.Frame(1.0);
        // At 3001 ms the voice and results words go out in every case, even with music off.
        EXPECT_EQ(timerSounds(), (std::vector<std::uint16_t>{kVoice, kResults}));
        EXPECT_EQ(gEndMusicDelayTime, 0);
        EXPECT_EQ(gEndMusicTime, test::FrontendHarness::Now());
        harness.Frame(23000.0);
        EXPECT_TRUE(timerSounds().empty()) << "23000 ms is not more than 23000";
        harness.Frame(1.0);
        EXPECT_EQ(timerSounds(), c.end);
        // With music off no ending words are sent and gEndMusicTime keeps its stamp; otherwise the
        // ending clears it to 0.
        EXPECT_EQ(gEndMusicTime == 0, c.music_enabled != 0);
    }
}

TEST_F(AttractTest, TheRacesOfTheHudPagesGoRoundTheTracksAndEndWithTheNextMusic)
{
    harness.Frame();
    // With race sounds switched on, the HUD page's demo race is expected to play its sound.
    gDemoRaceSounds = 1;
    After(20);
    ASSERT_EQ(gAttractShownPhase, kHudRacePhase);
    EXPECT_EQ(gDemoRace, 1);
    EXPECT_EQ(gAttractRaceRunning, 1);
    EXPECT_EQ(gRaceSoundsEnabled, 1) << "a HUD page's race is heard as set";
    EXPECT_NE(gRaceHud, nullptr);
    const std::int16_t track = gTrackIndex;
    const std::int16_t viewed = gViewedSlot;
    ASSERT_GE(track, 0);
    ASSERT_LT(track, static_cast<std::int16_t>(kTrackCount));
    harness.RunFrames(3);
    EXPECT_EQ(gAttractRaceRunning, 1) << "later frames step the same race";

    const std::uint8_t music = gAttractMusic;
    After(kHudRacePhase);
    EXPECT_EQ(gDemoRace, 0);
    EXPECT_EQ(gAttractRaceRunning, 0);
    EXPECT_EQ(gRaceHud, nullptr);
    // Leaving the HUD page advances the attract music through 0..6, so 6 wraps to 0.
    EXPECT_EQ(gAttractMusic, music == 6 ? 0 : music + 1);

    // The next race takes the next track and follows another car.
    After(kSecondHudRacePhase - 1);
    ASSERT_EQ(gAttractShownPhase, kSecondHudRacePhase);
    EXPECT_EQ(gTrackIndex, (track + 1) % static_cast<std::int16_t>(kTrackCount));
    EXPECT_NE(gViewedSlot, viewed);
}

} // namespace
} // namespace cvn

namespace cvn {
namespace {

TEST_F(AttractTest, TheWaitPageLivesWhileAnotherCabinetIsInTrackSelect)
{
    harness.Frame();
    LinkNode& other = gLinkNodes[1];
    // The 8000 written each frame keeps node 1 counted as alive. timer_start and timer_duration
    // give it a 30 s count starting now.
    other.timer = 8000;
    other.game_mode = kModeTrackSelect;
    other.timer_start = static_cast<std::uint32_t>(GameClockLow());
    other.timer_duration = 30000;
    gAnyNodeReady = 1;
    harness.Frame();
    EXPECT_EQ(gAttractShownPhase, kWaitPhase) << "a linked game waits: the page ends at once";
    EXPECT_EQ(gAttractWaitPage, 1);
    for (int i = 0; i < 100; ++i) {
        harness.Frame(kStepMs); // 20 s, past the page's own 15 s
        other.timer = 8000;
    }
    EXPECT_EQ(gAttractShownPhase, kWaitPhase);
    // About 20 s of the other cabinet's 30 s count has passed. The 250 ms slack covers the two
    // default-length frames before the loop.
    EXPECT_NEAR(GetTimerRemaining(), 10000, 250) << "the other cabinet's time left";

    // Zeroing the timer makes node 1 silent. Once gAnyNodeReady is also cleared, the wait page
    // ends and the cycle resumes at page 1.
    other.timer = 0; // it went silent
    gAnyNodeReady = 0;
    const std::vector<std::int32_t> pages = Pages(100);
    EXPECT_EQ(pages.back(), 1) << "the cycle goes on";
}

} // namespace
} // namespace cvn
