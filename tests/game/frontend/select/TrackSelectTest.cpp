// Track select driven frame by frame: when a choice confirms, the solo race,
// the join and leave sounds, the vote tally, the voices and the linked
// countdowns.
#include "game/frontend/select/TrackSelect.h"
#include "SelectScreenTest.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cvn {
namespace {

// Sound word of the click that announces a solo change and an all-elsewhere tally.
constexpr std::uint16_t kClick = 0x808b;
// The first join plays element 0 and the second element 1; kLeave below runs the other way, its
// element k playing when the count drops to k.
const std::vector<std::uint16_t> kJoin{0x80c3, 0x80c4, 0x80c5, 0x80c6, 0x80c7, 0x80c8, 0x80c9};
// The generator state whose next draw is 32767: its state after the step is
// 0x7FFF0000, solved through the multiplier's inverse mod 2^32.
constexpr std::uint32_t Inverse(std::uint32_t a)
{
    // Newton's iteration for the inverse of an odd a mod 2^32: x = a is already right in the low 3
    // bits, since a*a is 1 mod 8, and each step doubles the correct bits (3, 6, 12, 24, 48), so
    // five steps cover all 32.
    std::uint32_t x = a;
    for (int i = 0; i < 5; ++i) {
        x *= 2u - a * x;
    }
    return x;
}
// The generator step is state * 214013 + 2531011, so subtracting the increment from the wanted
// post-step state and multiplying by the inverse gives the state before it.
constexpr std::uint32_t kSeedDrawingMax = (0x7FFF0000u - 2531011u) * Inverse(214013u);
const std::vector<std::uint16_t> kLeave{0x80d0, 0x80cf, 0x80ce, 0x80cd, 0x80cc, 0x80cb, 0x80ca};

class TrackSelectTest : public test::SelectScreenTest
{
protected:
    void Enter() { EnterTrackSelect(); }
    // Another node on a track: its slot and its link record.
    static void Other(int node, int track, std::uint8_t flags,
                      std::uint16_t mode = kModeTrackSelect)
    {
        // Sets the slot and the link record alike so code reading either sees the same node; the
        // nonzero timer is what keeps it from counting as gone.
        gRaceSlot[node].track = static_cast<std::uint8_t>(track);
        gRaceSlot[node].flags = flags;
        gLinkNodes[node].timer = 8000;
        gLinkNodes[node].game_mode = mode;
        gLinkNodes[node].track = static_cast<std::uint8_t>(track);
        gLinkNodes[node].slot_flags = flags;
    }
};

TEST_F(TrackSelectTest, EntryAnnouncesTheNodeAndBuildsTheRoom)
{
    // The wheel is on track 4 before the scene exists, so entry takes track 4 from it.
    test::FakeControls::SetWheelItem(4, 7);
    InitCarSelectScene();
    SetGameMode(kModeTrackSelect);
    harness.Frame();
    EXPECT_EQ(gTrackIndex, 4);
    EXPECT_EQ(gShownTrack, 4);
    EXPECT_EQ(gRaceSlot[0].flags, 0xC3);
    EXPECT_EQ(gCarChoiceCount, 4);
    EXPECT_EQ(gLinkNodeMask, 1u);
    EXPECT_NE(gLinkNodes[0].start_nanos, 0u);
    ASSERT_GE(NewEvents().size(), 1u);
    const test::SelectEvent join = NewEvents()[0];
    // Event 256 is the join: node 0, track 4, the 0xC3 flags and a zero.
    EXPECT_EQ(join.event, 256u);
    ASSERT_EQ(join.items.size(), 4u);
    const std::vector<std::pair<int, int>> expected{{1, 0}, {2, 4}, {5, 0xC3}, {5, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<int>(join.items[i].key), expected[i].first);
        EXPECT_EQ(join.items[i].value, expected[i].second);
    }
    EXPECT_TRUE(gTrackSelectPanelHead);
    for (const std::int32_t pad : gCarSelectPads) {
        EXPECT_GE(pad, 0);
    }
}

TEST_F(TrackSelectTest, PedalOrAbortConfirmOnlyAfter1000Ms)
{
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "pedal");
        Enter();
        // Each press advances 1 ms, so from 999 ms the two presses land at 1000 and 1001 ms;
        // confirmation needs more than 1000.
        RunTo(999);
        const auto press = [&] {
            if (abort) {
                harness.controls.Press(kControlAbort);
                harness.Frame(1.0);
            } else {
                PressPedal();
            }
        };
        press();
        EXPECT_EQ(gTrackChosen, 0) << "at 1000 ms";
        press();
        EXPECT_EQ(gTrackChosen, 1) << "at 1001 ms";
        EXPECT_EQ(gTrackChosenTime, SelectClock());
    }
}

TEST_F(TrackSelectTest, TheCountdownConfirmsAt500MsLeft)
{
    Enter();
    RunTo(2000);
    // With 501 ms left, a zero-length frame leaves the track unconfirmed; 1 ms more brings the
    // countdown to 500 and confirms.
    SetTimer(501);
    harness.Frame(0.0);
    EXPECT_EQ(gTrackChosen, 0);
    harness.Frame(1.0);
    EXPECT_EQ(gTrackChosen, 1);
    EXPECT_EQ(GetTimerRemaining(), 500);
}

TEST_F(TrackSelectTest, TournamentPlayConfirmsAt1001MsIgnoringReverse)
{
    // In tournament play the option track overrides the wheel, held reverse does not make the race
    // solo, and confirmation comes at 1001 ms without input.
    SetNodeTournament(0, true);
    gOptionTrack = 5;
    harness.controls.Hold(kControlGearReverse);
    Enter();
    EXPECT_EQ(gTrackIndex, 5);
    RunTo(1000);
    EXPECT_EQ(gTrackChosen, 0);
    harness.Frame(1.0);
    EXPECT_EQ(gTrackChosen, 1);
    EXPECT_EQ(gSoloRace, 0);
    EXPECT_EQ(gTrackChosenTime, 0u) << "kept only outside tournament play";
    EXPECT_EQ(gTrackIndex, 5);
}

TEST_F(TrackSelectTest, View1TogglesTheMirrorOnlyWhileChoosing)
{
    Enter();
    for (const int expected : {1, 0, 1}) {
        harness.controls.Press(kControlView1);
        harness.Frame();
        EXPECT_EQ(gMirrorTrack, expected);
    }
    RunTo(1001);
    PressPedal();
    ASSERT_EQ(gTrackChosen, 1);
    harness.controls.Press(kControlView1);
    harness.Frame();
    EXPECT_EQ(gMirrorTrack, 1);
}

TEST_F(TrackSelectTest, ReverseHeldAtConfirmationRacesAlone)
{
    Enter();
    harness.controls.Hold(kControlGearReverse);
    // Holding reverse already plays one click, before any confirmation.
    harness.Frame();
    EXPECT_EQ(Sounds(), std::vector<std::uint16_t>{kClick}) << "the solo change is announced";
    RunTo(1001);
    MarkEvents();
    PressPedal();
    // Confirming solo gives 0xEB, the normal 0xC3 plus 0x28; event 258 sends these flags and,
    // under key 15, the time left on the countdown.
    EXPECT_EQ(gRaceSlot[0].flags, 0xEB);
    ASSERT_EQ(NewEvents().size(), 1u);
    const test::SelectEvent choice = NewEvents()[0];
    EXPECT_EQ(choice.event, 258u);
    ASSERT_EQ(choice.items.size(), 4u);
    EXPECT_EQ(choice.items[2].value, 0xEB);
    EXPECT_EQ(static_cast<int>(choice.items[3].key), 15);
    EXPECT_EQ(choice.items[3].value, GetTimerRemaining());
    EXPECT_EQ(Sounds(), std::vector<std::uint16_t>{kClick});
    EXPECT_EQ(gGameMode, kModeTrackSelect);
    harness.Frame();
    EXPECT_EQ(gGameMode, kModeCarSelect);
    EXPECT_FALSE(gTrackSelectPanelHead);
    EXPECT_TRUE(gCarSelectHead);
}

TEST_F(TrackSelectTest, LateSoloWhileWaitingConfirmsAgainWithoutTheClick)
{
    Enter();
    RunTo(1001);
    PressPedal();
    ASSERT_EQ(gTrackChosen, 1);
    EXPECT_EQ(gRaceSlot[0].flags, 0xC3);
    harness.Frame();
    EXPECT_EQ(gTrackSyncState, kSyncWaiting);
    // Sounds() and MarkEvents() drain what came before, so only the late solo's own sound and
    // event are checked.
    Sounds();
    MarkEvents();
    harness.controls.Hold(kControlGearReverse);
    harness.Frame(); // the pedal up arms the start again
    PressPedal();
    EXPECT_EQ(gSoloRace, 1);
    EXPECT_EQ(gRaceSlot[0].flags & 0x28, 0x28);
    ASSERT_EQ(NewEvents().size(), 1u);
    EXPECT_EQ(NewEvents()[0].event, 258u);
    EXPECT_EQ(NewEvents()[0].items[3].value, GetTimerRemaining());
    EXPECT_TRUE(Sounds().empty());
    harness.Frame();
    EXPECT_EQ(gGameMode, kModeCarSelect);
}

TEST_F(TrackSelectTest, JoinAndLeaveSoundsStepThroughTheCount)
{
    test::FakeControls::SetWheelItem(2, 7);
    Enter();
    // Nodes 3 and 5 join on the local track 2; node 6 is on track 4 and is not counted.
    Other(3, 2, 0xC0);
    Other(5, 2, 0xC0);
    Other(6, 4, 0xC0); // another track
    harness.Frame();
    auto timed = harness.TimedSounds();
    ASSERT_EQ(timed.size(), 2u);
    EXPECT_EQ(timed[0].words.front(), kJoin[0]);
    EXPECT_EQ(timed[1].words.front(), kJoin[1]);
    // The two join sounds are spaced at least 10 apart on the harness clock rather than played
    // together.
    EXPECT_GE(timed[1].clock - timed[0].clock, 10);
    EXPECT_EQ(gJoinCount, 2);

    // Clearing 0x40 from node 3 and moving node 5 to track 1 each take one from the count, playing
    // kLeave[1] as it drops to 1 and kLeave[0] as it drops to 0.
    gRaceSlot[3].flags = 0x80;
    gRaceSlot[5].track = 1;
    harness.Frame();
    EXPECT_EQ(Sounds(), (std::vector<std::uint16_t>{kLeave[1], kLeave[0]}));
    EXPECT_EQ(gJoinCount, 0);

    gRaceSlot[3].flags = 0xC0;
    gRaceSlot[5].track = 2;
    harness.Frame();
    Sounds();
    RunTo(1001);
    Sounds();
    // Confirming plays kLeave[0] then kLeave[1], spaced like the joins, yet the join count stays
    // at 2.
    PressPedal();
    timed = harness.TimedSounds();
    ASSERT_GE(timed.size(), 2u);
    EXPECT_EQ(timed[0].words.front(), kLeave[0]);
    EXPECT_EQ(timed[1].words.front(), kLeave[1]);
    EXPECT_GE(timed[1].clock - timed[0].clock, 10);
    EXPECT_EQ(gJoinCount, 2) << "the confirmation keeps the count";
}

TEST_F(TrackSelectTest, TallyTrackVotesCases)
{
    harness.Frame(); // sound on
    gTrackIndex = 3;
    struct Case
    {
        const char* name;
        // The tally's earlier result, passed in; result is what it returns.
        std::uint16_t previous;
        int votes;     // others confirmed on track 3
        int elsewhere; // others confirmed on track 1
        int undecided;
        std::uint16_t result;
        std::vector<std::uint16_t> sounds;
    };
    // Confirmed nodes carry 0xA0 and undecided ones 0xC0. A sound plays only from previous 0; a
    // previous 4 or 3 is kept, while from 1 an all-elsewhere tally still moves to 2.
    const std::vector<Case> cases{
        {"all seven vote", 0, 7, 0, 0, 4, {0x80c2}},
        {"all seven again", 4, 7, 0, 0, 4, {}},
        {"one undecided", 0, 6, 0, 1, 0, {}},
        {"one undecided after a result", 2, 6, 0, 1, 1, {}},
        {"all elsewhere", 0, 0, 7, 0, 2, {kClick}},
        {"all elsewhere from 1", 1, 0, 7, 0, 2, {}},
        {"some vote", 0, 2, 5, 0, 3, {0x80d1}},
        {"some vote from 1", 1, 2, 5, 0, 3, {}},
        {"kept", 3, 0, 7, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& node : gLinkNodes) {
            node = LinkNode{};
        }
        int node = 1;
        for (int i = 0; i < c.votes; ++i, ++node) {
            Other(node, 3, 0xA0);
        }
        for (int i = 0; i < c.elsewhere; ++i, ++node) {
            Other(node, 1, 0xA0);
        }
        for (int i = 0; i < c.undecided; ++i, ++node) {
            Other(node, 3, 0xC0);
        }
        Sounds();
        EXPECT_EQ(TallyTrackVotes(c.previous), c.result);
        EXPECT_EQ(Sounds(), c.sounds);
    }
    // Alone, silent and gone nodes do not count.
    for (auto& node : gLinkNodes) {
        node = LinkNode{};
    }
    // With these three nodes ignored, nothing is counted and the tally returns 2, the same as the
    // all-elsewhere case.
    Other(1, 3, 0xC8);
    Other(2, 3, 0xC0, kModeGameOver);
    Other(3, 3, 0xC0);
    gLinkNodes[3].timer = 0;
    EXPECT_EQ(TallyTrackVotes(0), 2);
}

TEST_F(TrackSelectTest, AgreedTracksAreAnnouncedAndADisagreementResetsTheVoiceClock)
{
    harness.Frame(); // sound on
    Sounds();
    SetGameMode(kModeTrackSelect);
    SetTimer(16000);
    Other(1, 4, 0xA0);
    Other(2, 4, 0xA0);
    // Two confirmed nodes on the same track 4 trigger the agreed-track voice 0x80e0.
    CheckLinkedTrackChoices();
    EXPECT_EQ(Sounds(), std::vector<std::uint16_t>{0x80e0});
    test::FrontendHarness::Advance(1000.0);
    CheckLinkedTrackChoices();
    EXPECT_TRUE(Sounds().empty()) << "within 5000 ms";

    gLinkNodes[2].track = 5;
    CheckLinkedTrackChoices();
    // A node on another track clears the voice time, so the next agreement speaks at once instead
    // of after 5000 ms.
    EXPECT_EQ(gVoiceTime, 0u);
    gLinkNodes[2].track = 4;
    test::FrontendHarness::Advance(1.0);
    CheckLinkedTrackChoices();
    EXPECT_EQ(Sounds(), std::vector<std::uint16_t>{0x80e0}) << "at once after a disagreement";
}

TEST_F(TrackSelectTest, HurryVoicesCycleAllSevenOutsideTrackSelect)
{
    harness.Frame();
    Sounds();
    for (const bool forcedDraw : {false, true}) {
        SCOPED_TRACE(forcedDraw ? "draw 32767" : "seeded draw");
        ResetTrackSelect();
        SetGameMode(kModeAttract);
        ResetGameRandom();
        if (forcedDraw) {
            // The seed is set, checked to draw the maximum, then set again so the code under test
            // makes that same draw.
            SeedGameRand(kSeedDrawingMax);
            ASSERT_EQ(GameRand(), kGameRandMax);
            SeedGameRand(kSeedDrawingMax);
        }
        SetTimer(20000);
        CheckLinkedTrackChoices();
        std::vector<std::uint16_t> voices = Sounds();
        ASSERT_EQ(voices.size(), 1u);
        // Each round resets the countdown to 20000 and steps the clock to 4999 ms, which stays
        // silent, then to 5000 ms, where one more voice plays.
        for (int i = 0; i < 8; ++i) {
            SetTimer(20000);
            test::FrontendHarness::Advance(4999.0);
            CheckLinkedTrackChoices();
            EXPECT_TRUE(Sounds().empty()) << "4999 ms";
            test::FrontendHarness::Advance(1.0);
            CheckLinkedTrackChoices();
            for (const auto word : Sounds()) {
                voices.push_back(word);
            }
        }
        ASSERT_GE(voices.size(), 8u);
        // All voices lie in the seven words 0x80ee to 0x80f4 and follow each other in order,
        // wrapping from 0x80f4 back to 0x80ee.
        for (const auto word : voices) {
            EXPECT_GE(word, 0x80ee);
            EXPECT_LE(word, 0x80f4);
        }
        for (std::size_t i = 1; i < voices.size(); ++i) {
            const int expected = voices[i - 1] == 0x80f4 ? 0x80ee : voices[i - 1] + 1;
            EXPECT_EQ(voices[i], expected);
        }
        if (forcedDraw) {
            EXPECT_EQ(voices.front(), 0x80ee) << "index 6 capped, then the next wraps to 0";
        }
    }
    SetGameMode(kModeTrackSelect);
    SetTimer(20000);
    test::FrontendHarness::Advance(6000.0);
    CheckLinkedTrackChoices();
    EXPECT_TRUE(Sounds().empty()) << "no hurry voice in track select";
}

TEST_F(TrackSelectTest, LinkedCountdownsAlign)
{
    Enter();
    // A 2000 ms frame leaves 14000, so the countdown started at 16000.
    harness.Frame(2000.0);
    EXPECT_EQ(GetTimerRemaining(), 14000);
    // A new node in track select: the pattern changes and the countdown restarts.
    Other(2, 0, 0xC0);
    gLinkNodes[2].timer_start = SelectClock();
    gLinkNodes[2].timer_duration = 20000;
    harness.Frame(1.0);
    EXPECT_EQ(gSelectNodePattern, 3) << "this node and node 2";
    EXPECT_NEAR(GetTimerRemaining(), 16000, 10);
    // The same pattern with a node that has more time left: pulled to m - 100.
    harness.Frame(3000.0);
    EXPECT_NEAR(GetTimerRemaining(), 20000 - 3001 - 100, 10);
}

} // namespace
} // namespace cvn
