// The mode machine driven frame by frame with the stand-in screens: what game
// start-up clears, a whole game from attract mode back to attract mode, the
// frame road's sound start
// and heartbeat, the race's radio, time-up and buttons, the countdown's node
// readiness and the game-over screen's buttons.
#include "FrontendHarness.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/WheelForce.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/scores/HighScores.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/ScriptedCamera.h"
#include "scene/Blits.h"
#include "scene/Instances.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneGameHooks.h"
#include "scene/TextureBanks.h"
#include "scene/WorldObjects.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {
namespace {

// Frames an effect node started by StartCountingEffect ran.
int gEffectFrames = 0;

void StartCountingEffect()
{
    gEffectFrames = 0;
    EffectNode* node = AllocEffectNode();
    ASSERT_NE(node, nullptr);
    node->instance = -1;
    node->callback = [](EffectNode&, int alive) {
        gEffectFrames += alive;
    };
    StartEffectNode(*node);
}

// The flow's own sound words (the music and car sound words left out).
constexpr std::int16_t kHumanDriverWord = 2;

const std::set<std::uint16_t> kFlowSounds{0x8000, 0x8002, 0x8048, 0x805c, 0x8092, 0x8093,
                                          0x8094, 0x8095, 0x809a, 0x809b, 0x80d3};

class GameModesTest : public testing::Test
{
protected:
    GameModesTest()
    {
        harness.InitGame();
        test::FrontendHarness::ReloadFrontendFolder();
    }

    // One frame, noting a mode change.
    void Step(double ms = test::FrontendHarness::kFrameMs)
    {
        if (scripted) {
            PlaySelects();
        }
        harness.Frame(ms);
        if (modes.empty() || modes.back() != gGameMode) {
            modes.push_back(gGameMode);
        }
    }
    bool StepUntil(std::uint16_t mode, int limit = 2000)
    {
        for (int i = 0; i < limit && gGameMode != mode; ++i) {
            Step();
        }
        return gGameMode == mode;
    }

    // A player goes through a game: the link group settled and the pedal
    // released in attract mode (the next frame's full pedal starts a game),
    // then a solo race on the track and car the wheel stands at, the pedal
    // pumped to confirm.
    void ScriptScreens()
    {
        gLinkGroup = 0;
        test::FakeControls::SetAccelerator(0);
        Step();
        test::FakeControls::SetAccelerator(kFullPedal);
        scripted = true;
        test::FakeControls::SetWheelItem(0, 7); // the harness's one track
    }
    void PlaySelects()
    {
        const bool selecting = gGameMode == kModeTrackSelect || gGameMode == kModeCarSelect;
        if (!selecting) {
            return; // the attract start's pedal stays as it is
        }
        pedal = !pedal;
        test::FakeControls::SetAccelerator(pedal ? kFullPedal : 0);
        if (gGameMode == kModeTrackSelect) {
            harness.controls.Hold(kControlGearReverse);
        } else {
            harness.controls.Drop(kControlGearReverse);
        }
        // The echo of this cabinet's car choice event.
        if (gTransmissionChosen != 0 && gCarSyncState <= kSyncWaiting) {
            gReadySince = 1;
        }
    }
    // A game up to a mode of its race start (GameMode 9 or 3), every load
    // done at once.
    void RunTo(std::uint16_t mode)
    {
        ScriptScreens();
        Step();
        harness.loads.FinishAll();
        ASSERT_TRUE(StepUntil(kModeCarSelect));
        ASSERT_TRUE(StepUntil(kModeRaceLoad));
        harness.loads.FinishAll();
        ASSERT_TRUE(StepUntil(mode));
    }
    void RunToRace() { RunTo(kModeRace); }
    std::vector<std::uint16_t> FlowSounds()
    {
        std::vector<std::uint16_t> words;
        for (const std::uint16_t word : harness.sounds.Words()) {
            if (kFlowSounds.count(word) != 0) {
                words.push_back(word);
            }
        }
        return words;
    }

    static constexpr std::int16_t kFullPedal = 4095;

    test::FrontendHarness harness;
    std::vector<std::uint16_t> modes{kModeAttract};
    bool scripted = false;
    bool pedal = false;
};

TEST_F(GameModesTest, TheSceneAsksTheRaceForItsWorldAndCars)
{
    // A new world forgets the last race's items (and installs their behaviours).
    gWorldItemTotal = 3;
    GetSceneGameHooks().initWorldObjects(0);
    EXPECT_EQ(gWorldItemTotal, 0);
    // A fog zone measures from the car as the screen shows it, not the origin.
    constexpr std::int16_t kSlot = 2;
    gCarView[kSlot].position = SimToRender({30.0f, 0.0f, 40.0f});
    const Vec3 centre = SimToRender({30.0f, 0.0f, 0.0f}); // zones are kept in render axes
    const float zone[3] = {centre.x, centre.y, centre.z};
    EXPECT_FLOAT_EQ(GetSceneGameHooks().carDistanceSquared(kSlot, zone), 1600.0f);
    gCarView[kSlot] = {};
}

// Game start-up leaves no camera sequence holding the local car and no
// steering force from an earlier run.
TEST_F(GameModesTest, StartUpEndsACameraSequenceAndTheSteeringForce)
{
    SpecialCameraMode(kScriptedCameraOn);
    gWheelForceOutput.store(90);
    AddWheelImpact(90);
    harness.InitGame();
    EXPECT_EQ(gScriptedCamera, 0);
    EXPECT_EQ(gWheelForceOutput.load(), 0);
    EXPECT_EQ(WheelImpactLevel(), 0);
}

TEST_F(GameModesTest, AWholeGameFromAttractBackToAttract)
{
    test::LogCapture log;
    EXPECT_EQ(gGameMode, kModeAttract);
    EXPECT_TRUE(harness.sounds.Words().empty()) << "sound starts with the first frame";
    RunToRace();
    harness.sounds.Take();
    SetTimer(0); // time up, and the local car stands
    ASSERT_TRUE(StepUntil(kModeAttract, 2000));
    EXPECT_EQ(modes, (std::vector<std::uint16_t>{0, 1, 2, 7, 9, 8, 3, 4, 5, 6, 0}));
    // Each change is logged, which the whole-game run reads.
    std::string logged;
    for (std::size_t pos = 0; (pos = log.Text().find("Game mode ", pos)) != std::string::npos;) {
        const std::size_t end = log.Text().find('\n', pos);
        logged += log.Text().substr(pos + 10, end - pos - 10) + ";";
        pos = end;
    }
    EXPECT_EQ(logged, "0 -> 1;1 -> 2;2 -> 7;7 -> 9;9 -> 8;8 -> 3;3 -> 4;4 -> 5;5 -> 6;6 -> 0;");
    EXPECT_EQ(FlowSounds(), (std::vector<std::uint16_t>{0x809a, 0x8000, 0x805c}));
    const std::vector<test::SentMessage> finished = harness.link.SentEvents(kCarFinishedEvent);
    ASSERT_EQ(finished.size(), 1u);
    const std::vector<LinkEventItem> items = finished[0].Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].key, 9u);
    EXPECT_EQ(items[3].value, 1);
    EXPECT_EQ(gLinkSession, 0) << "the link session ended with the game";
    // The link's order: the start-up's heartbeat in no session, the countdown
    // and the finish in the race's session, the heartbeat of the session's end.
    std::string order;
    for (const test::SentMessage& message : harness.link.Sent()) {
        if (message.Id() != kEventId) {
            continue;
        }
        const bool session = message.Session() != 0;
        char step = 0;
        if (message.Event() == kHeartbeat && !session) {
            step = 'h';
        } else if (message.Event() == kRaceCountdownStatus) {
            step = session ? 'C' : 'c';
        } else if (message.Event() == kCarFinishedEvent) {
            step = session ? 'F' : 'f';
        }
        if (step != 0 && (order.empty() || order.back() != step)) {
            order += step;
        }
    }
    EXPECT_EQ(order, "hCFh");
    // The unfinished race entered no time; attract goes on with track 0's table.
    EXPECT_EQ(gAttractPhase, HighScoreTablePhase(0));
    EXPECT_EQ(gHighlightTrack, -1);
    EXPECT_EQ(gRaceRunning, 0);
}

// The race's call for the game-over screen (the local car finished) reaches
// the front end's screen through the hook the game installs.
TEST_F(GameModesTest, TheRacesGameOverCallShowsTheFrontEndsScreen)
{
    RunToRace();
    const std::size_t before = GetBlitList().size();
    ShowGameOverScreen(1);
    EXPECT_GT(GetBlitList().size(), before);
}

TEST_F(GameModesTest, TheRaceStartsWithItsCountdownSounds)
{
    RunToRace();
    // The first frame enables sound; then the game start (sound reset and
    // threshold), the loads, the race set-up, the countdown and the start.
    EXPECT_EQ(FlowSounds(),
              (std::vector<std::uint16_t>{0x8002, 0x8002, 0x8000, 0x8002, 0x80d3, 0x80d3, 0x8000,
                                          0x8048, 0x8092, 0x8093, 0x8094, 0x8095}));
    EXPECT_EQ(gRadioStation, gTrackIndex % 7);
    EXPECT_GT(GetTimerRemaining(), 50000) << "the race time budget";
}

TEST_F(GameModesTest, HeartbeatAtMostOncePerSecond)
{
    const std::size_t before = harness.link.SentEvents(kHeartbeat).size();
    Step();
    const std::size_t first = harness.link.SentEvents(kHeartbeat).size();
    EXPECT_EQ(first, before + 1);
    Step(1000.0);
    EXPECT_EQ(harness.link.SentEvents(kHeartbeat).size(), first) << "exactly 1000 ms: none";
    Step(1.0);
    EXPECT_EQ(harness.link.SentEvents(kHeartbeat).size(), first + 1) << "1001 ms: one";
}

TEST_F(GameModesTest, RadioStationsStepAsAnUnsignedByte)
{
    RunToRace();
    std::vector<int> stations;
    for (int press = 0; press < 11; ++press) {
        harness.controls.Press(kControlRadio);
        Step();
        stations.push_back(gRadioStation);
    }
    EXPECT_EQ(stations, (std::vector<int>{255, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(GameModesTest, TimeUpWithAMovingCarStaysInTheRace)
{
    RunToRace();
    // The race's human car still drives.
    ASSERT_GT(gCarCount, 0);
    CarState& car = gCarState[gCarState[0].active_car];
    car.driver = kHumanDriverWord;
    car.speed = 50.0f;
    harness.sounds.Take();
    SetTimer(0);
    Step();
    EXPECT_EQ(gGameMode, kModeRace);
    EXPECT_EQ(gTimeUp, 1);
    Step();
    EXPECT_EQ(gGameMode, kModeRace);
    // A checkpoint bonus extends the time: the time-up flag goes.
    SetTimer(5000);
    Step();
    EXPECT_EQ(gTimeUp, 0);
    EXPECT_EQ(FlowSounds(), (std::vector<std::uint16_t>{0x809a, 0x809b}));
    EXPECT_TRUE(harness.link.SentEvents(kCarFinishedEvent).empty()) << "no car finished";
}

TEST_F(GameModesTest, IdleRunsOnlyTheSharedServices)
{
    Step();
    SetGameMode(kModeIdle);
    int animated = 0;
    struct Count : BlitAnimation
    {
        explicit Count(int& n) : frames(n) {}
        bool Animate(Blit&) override { return ++frames, true; }
        int& frames;
    };
    const BlitPtr blit = CreateBlit("BLACK2", 0, 0, 1);
    blit->animation = std::make_unique<Count>(animated);
    gLinkGroup = 0;
    StartCountingEffect();
    Step();
    Step();
    EXPECT_EQ(animated, 2);
    EXPECT_EQ(gEffectFrames, 2);
    EXPECT_EQ(gAttractShownPhase, kNoAttractPhase) << "no attract page in idle mode";
    EXPECT_EQ(gGameMode, kModeIdle);
}

TEST_F(GameModesTest, AnInvalidModeThrowsAndSkipsTheSharedServices)
{
    Step();
    gGameMode = 11;
    StartCountingEffect();
    EXPECT_THROW(Step(), std::runtime_error);
    EXPECT_EQ(gEffectFrames, 0);
}

TEST_F(GameModesTest, ASilentNodeDoesNotHoldTheCountdown)
{
    RunTo(kModeRaceCountdown);
    gLinkNodeMask = 0x3; // this node and node 1
    // Node 1 is alive (its statuses keep coming) and not counting down yet:
    // the countdown is held full.
    for (int frame = 0; frame < 30; ++frame) {
        gLinkNodes[1].timer = 8000;
        Step(100.0);
    }
    EXPECT_EQ(gGameMode, kModeRaceCountdown);
    EXPECT_EQ(gRaceReady, 0);
    EXPECT_EQ(GetTimerRemaining(), 10000);
    // It goes silent: the race starts without it.
    gLinkNodes[1].timer = 0;
    ASSERT_TRUE(StepUntil(kModeRace));
    EXPECT_EQ(gRaceReady, 1);
}

class GameOverTest : public GameModesTest
{
protected:
    void RunToGameOver()
    {
        RunToRace();
        SetTimer(0);
        ASSERT_TRUE(StepUntil(kModeGameOver));
    }
};

TEST_F(GameOverTest, TimesAndTheAbortButton)
{
    RunToGameOver();
    EXPECT_EQ(GetTimerDuration(), 4000);
    harness.controls.Press(kControlAbort);
    Step();
    EXPECT_EQ(gGameMode, kModePostGame) << "abort ends it outside tournament play";
}

TEST_F(GameOverTest, TheHudGoesDownWhenTheGameOverEnds)
{
    const auto onScreen = [](const std::shared_ptr<Blit>& head) {
        for (const Blit* blit = head.get(); blit != nullptr; blit = blit->next.get()) {
            if (blit->list_entries != 0) {
                return true;
            }
        }
        return false;
    };
    RunToGameOver();
    const std::shared_ptr<Blit> hud = gRaceHud;
    ASSERT_TRUE(hud) << "the race showed its HUD";
    EXPECT_TRUE(onScreen(hud)) << "the HUD stays up under the game-over picture";
    ASSERT_TRUE(GetAttractScreens().game_over);
    ASSERT_TRUE(StepUntil(kModePostGame));
    EXPECT_FALSE(gRaceHud);
    EXPECT_FALSE(onScreen(hud));
    EXPECT_FALSE(GetAttractScreens().game_over);
}

TEST_F(GameOverTest, TournamentRadioShortensOnlyAbove2000)
{
    SetNodeTournament(0, true);
    RunToGameOver();
    EXPECT_EQ(GetTimerDuration(), 30000);
    harness.controls.Press(kControlAbort);
    Step(0.0);
    EXPECT_EQ(gGameMode, kModeGameOver) << "abort does nothing in tournament play";

    SetTimer(2001);
    harness.controls.Press(kControlRadio);
    Step(0.0);
    EXPECT_EQ(GetTimerRemaining(), 1001);
    SetTimer(2000);
    harness.controls.Press(kControlRadio);
    Step(0.0);
    EXPECT_EQ(GetTimerRemaining(), 2000);
}

TEST_F(GameOverTest, QuickTournamentWaitsTenSeconds)
{
    SetNodeTournament(0, true);
    gOptionMode = 2;
    gTournamentStartPending = 1; // the controller's start
    RunToGameOver();
    EXPECT_EQ(GetTimerDuration(), 10000);
}

// The race job loads the HUD folder: the game-over screen, which asks for the
// HUD bank, must not load it again on the main thread.
TEST_F(GameOverTest, TheRaceJobBringsTheHudBank)
{
    static std::vector<std::string> loads;
    loads.clear();
    RunToRace();
    SetTextureBankLoad([](std::string_view folder) {
        loads.emplace_back(folder);
        return GetOrCreateObjectLoader("FRONTEND")->GetIndex();
    });
    SetTimer(0);
    ASSERT_TRUE(StepUntil(kModeGameOver));
    EXPECT_TRUE(GetAttractScreens().game_over);
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "HUD"), 0);
}

TEST_F(GameModesTest, HideRaceResultsOnce)
{
    RunToRace();
    const std::int32_t body = gCarView[gLocalSlot].body_object;
    ASSERT_GE(body, 0);
    const auto hidden = [body] {
        return (GetWorldObject(body).flags & kObjectHideSelf) != 0;
    };
    ASSERT_FALSE(hidden());
    gResultsShown = 1;
    StartCountingEffect();
    HideRaceResults();
    EXPECT_EQ(ActiveEffectNodeCount(), 0) << "the effects are released";
    EXPECT_TRUE(hidden()) << "the local car is hidden";
    ShowInstance(body, kShowSelfAndBelow);
    StartCountingEffect();
    HideRaceResults();
    EXPECT_EQ(ActiveEffectNodeCount(), 1) << "only once";
    EXPECT_FALSE(hidden()) << "only once";
}

// The race time at the start: the solo practice's fixed time, or the track's
// budget with the countdown's remainder carried over (less one second).
TEST_F(GameModesTest, TheRaceTimeAtTheStart)
{
    RunToRace();
    const std::size_t row = std::min<std::size_t>(gTrackDifficulty[gTrackIndex], kTimingRows - 1);
    const auto budget = static_cast<std::int32_t>(gTrackTiming[gTrackIndex].base_ms[row]);
    ASSERT_GT(budget, 1000);
    struct Case
    {
        const char* name;
        std::uint8_t solo;
        std::uint8_t drones;
        std::int32_t countdown_left;
        std::int32_t race_time;
    };
    const Case cases[] = {
        {"countdown carried over", 0, 1, 2500, budget + 1500},
        {"countdown run out", 0, 1, 0, budget - 1000},
        {"solo race with drones", 1, 1, 700, budget - 300},
        {"solo practice", 1, 0, 2500, 700000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSoloRace = c.solo;
        gDroneOption = c.drones;
        SetTimer(c.countdown_left);
        SetGameMode(kModeRaceStart);
        Step(0.0);
        EXPECT_EQ(gGameMode, kModeRace);
        EXPECT_EQ(GetTimerRemaining(), c.race_time);
    }
}

// Abort in the race respawns the viewed car only while it races, the time is
// not up and no human car has finished.
TEST_F(GameModesTest, AbortRespawnsTheViewedCarWhileItRaces)
{
    RunToRace();
    Step(5000.0); // respawns wait for the race's first seconds
    struct Case
    {
        const char* name;
        bool abort;
        std::int16_t place_state;
        std::uint8_t humans_finished;
        std::uint8_t time_up;
        bool respawned;
    };
    const Case cases[] = {
        {"racing", true, -1, 0, 0, true},     {"no abort", false, -1, 0, 0, false},
        {"recovering", true, 0, 0, 0, false}, {"a human finished", true, -1, 1, 0, false},
        {"time up", true, -1, 0, 1, false}, // last: the race ends with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(gGameMode, kModeRace);
        CarState& car = gCarState[gViewedSlot];
        gCarView[gViewedSlot].out_of_race = 0;
        car.place_state = c.place_state;
        gHumansFinished = c.humans_finished;
        gTimeUp = c.time_up;
        if (c.abort) {
            harness.controls.Press(kControlAbort);
        }
        Step(0.0);
        EXPECT_EQ(gCarView[gViewedSlot].out_of_race != 0, c.respawned);
        car.place_state = -1;
        gHumansFinished = 0;
    }
}

// Lamp 0x10 blinks in the first 10 s from the race's start time only while
// the station is 7; otherwise the window closes at once.
TEST_F(GameModesTest, TheRadioLampBlinksInTheFirstTenSecondsOnStationSeven)
{
    constexpr std::uint32_t kRadioLamp = 0x10;
    RunToRace();
    for (const std::uint8_t station : {std::uint8_t{7}, std::uint8_t{3}}) {
        SCOPED_TRACE(int{station});
        SetLamps(-static_cast<std::int32_t>(kRadioLamp) - 1);
        gRadioStation = station;
        gRaceStartTime = test::FrontendHarness::Now();
        const std::int64_t start = gRaceStartTime;
        int changesInWindow = 0;
        int changesAfter = 0;
        bool lit = false;
        while (test::FrontendHarness::Now() - start < 13000) {
            Step(50.0);
            const bool now = (SetLamps(0) & kRadioLamp) != 0;
            if (now != lit) {
                ++(test::FrontendHarness::Now() - start <= 9999 ? changesInWindow : changesAfter);
            }
            lit = now;
        }
        if (station == 7) {
            EXPECT_GE(changesInWindow, 10) << "it blinks";
        } else {
            EXPECT_EQ(changesInWindow, 0);
        }
        EXPECT_LE(changesAfter, 1) << "the window closes";
        EXPECT_FALSE(lit);
        EXPECT_EQ(gRaceStartTime, 0);
        ASSERT_EQ(gGameMode, kModeRace);
    }
}

} // namespace
} // namespace cvn
