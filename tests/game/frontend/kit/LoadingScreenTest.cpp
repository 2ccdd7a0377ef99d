// The loading screen: its minimum time, the abort release, the registration
// of what the load jobs deliver and the spinning letters.
#include "game/frontend/kit/LoadingScreen.h"
#include "FrontendHarness.h"
#include "assets/AssetFolder.h"
#include "assets/AssetPaths.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/car/CarSets.h"
#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/WorldObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cvn {
namespace {

// The constructor brings up the game and reloads the frontend folder before reading the clock.
// Because start is taken last, Since counts only what each test runs.
class LoadingScreenTest : public testing::Test
{
protected:
    LoadingScreenTest()
    {
        harness.InitGame();
        test::FrontendHarness::ReloadFrontendFolder();
        start = test::FrontendHarness::Now();
    }

    // The start of a game: the loading screen with the select jobs.
    void StartGame() { ShowLogoScreen(true, false); }
    // This is true once car select has created its rotor object, which shows the select screens
    // were built.
    [[nodiscard]] bool SelectCalls() const { return gCarSelectRotor != kNoObject; }
    // The elapsed game clock since the fixture was built. The tests compare it with the 2700
    // minimum screen time.
    [[nodiscard]] double Since() const { return gClockNowMs.load() - static_cast<double>(start); }

    test::FrontendHarness harness;
    std::int64_t start = 0;
};

TEST_F(LoadingScreenTest, LoadsDoneEarlyKeepTheScreenForItsMinimumTime)
{
    StartGame();
    EXPECT_EQ(gGameMode, kModeTrackSelect);
    EXPECT_TRUE(IsLogoShown());
    ASSERT_EQ(harness.loads.jobs.size(), 2u);
    // The loop runs 10 ms frames until 500 has passed. The limit of 100 frames is far above the 50
    // frames this needs.
    harness.RunUntil([&] { return Since() >= 500.0; }, 100, 10.0);
    // The loads finish long before the minimum time, so the screen must stay up until about 2700.
    harness.loads.FinishAll();
    harness.RunUntil([&] { return !IsLogoShown(); }, 1000, 10.0);
    // The tolerance of 10 is one frame at the 10 ms frame time used here.
    EXPECT_NEAR(Since(), 2700.0, 10.0);
    EXPECT_TRUE(SelectCalls());
    EXPECT_FALSE(gLogoChain);
    // The select screen runs from the same frame on.
    EXPECT_TRUE(gTrackSelectPanelHead);
}

TEST_F(LoadingScreenTest, AbortReleaseEndsItOnlyAfterTheLoads)
{
    StartGame();
    harness.RunFrames(10, 10.0);
    // A release while loading does not end the screen, even though there was no earlier press.
    harness.controls.Release(kControlAbort);
    harness.Frame(10.0);
    EXPECT_TRUE(IsLogoShown()) << "still loading";
    harness.loads.FinishAll();
    harness.Frame(10.0);
    EXPECT_TRUE(IsLogoShown()) << "a press is no release";
    harness.controls.Press(kControlAbort);
    harness.Frame(10.0);
    EXPECT_TRUE(IsLogoShown());
    harness.controls.Release(kControlAbort);
    harness.Frame(10.0);
    EXPECT_FALSE(IsLogoShown());
    // A press followed by a release after the loads have finished ends the screen before its
    // minimum time.
    EXPECT_LT(Since(), 2700.0);
    EXPECT_TRUE(SelectCalls());
}

TEST_F(LoadingScreenTest, ColourFoldersGroupEightPerCarWithoutDrones)
{
    StartGame();
    // jobs is keyed, and at(2) picks the colour job. 96 folders are 12 cars × 8 colours.
    ASSERT_EQ(harness.loads.jobs.at(2).folders.size(), 96u);
    harness.loads.FinishAll();
    harness.Frame();
    // Registration groups the folders into 12 cars of 8 loaders each, matching the 96 queued.
    ASSERT_EQ(gCarColourTextureSets.size(), 12u);
    for (const auto& [car, loaders] : gCarColourTextureSets) {
        EXPECT_EQ(loaders.size(), 8u) << car;
    }
    // The first job's twelve cars are the race's car sets.
    EXPECT_EQ(gCarSetIds[0], harness.loads.installed[0]);
    EXPECT_EQ(gCarSetIds[11], harness.loads.installed[11]);
}

TEST_F(LoadingScreenTest, ColourFoldersGroupNinePerCarWithDrones)
{
    // Writing every drone folder and then re-checking the folder makes it report drones present
    // before the game starts.
    for (std::uint32_t drone = 0; drone < kDroneFolderCount; ++drone) {
        harness.sandbox.Write(GetDronePath(drone), fixtures::RomFolder{});
    }
    harness.sandbox.Folder().Check();
    ASSERT_TRUE(harness.sandbox.Folder().DronesPresent());
    StartGame();
    // With drones there are 12 cars × 9 = 108 folders. The last car, 11, is checked to hold all 9.
    ASSERT_EQ(harness.loads.jobs.at(2).folders.size(), 108u);
    harness.loads.FinishAll();
    harness.Frame();
    ASSERT_EQ(gCarColourTextureSets.size(), 12u);
    EXPECT_EQ(gCarColourTextureSets.at(11).size(), 9u);
}

TEST_F(LoadingScreenTest, AFailedJobRegistersNothing)
{
    StartGame();
    const std::int32_t loaders = ObjectLoaderCount();
    // The jobs finish as failed. The loader count stays the same, no colour sets appear and both
    // select job slots are reset to 0.
    harness.loads.FinishAll(true);
    harness.Frame();
    EXPECT_EQ(ObjectLoaderCount(), loaders);
    EXPECT_TRUE(gCarColourTextureSets.empty());
    EXPECT_EQ(gSelectJobs[0], 0);
    EXPECT_EQ(gSelectJobs[1], 0);
}

TEST_F(LoadingScreenTest, ExtraColourFoldersPastCarElevenAreIgnored)
{
    StartGame();
    // Four extra folders are added past the 96. At 8 per car they would form car 12, which must
    // not be registered.
    harness.loads.jobs.at(2).folders.resize(100, "CARS/EXTRA");
    harness.loads.FinishAll();
    harness.Frame();
    EXPECT_EQ(gCarColourTextureSets.size(), 12u);
    EXPECT_EQ(gCarColourTextureSets.count(12), 0u);
}

TEST_F(LoadingScreenTest, LettersFlyInAndTurnAtTenRadiansASecond)
{
    // The same run is repeated at a slow and a fast frame rate, so the fly-in and the turn must
    // depend on time, not on the number of frames.
    for (const double fps : {10.0, 144.0}) {
        StartGame();
        const std::int32_t letter = gLogoInstances[1];
        // The pointer walks the first rows of the transform. Element 2 is row 0's column 2 and
        // element 6 is row 1's column 2, as the atan2 calls below read them.
        const float* rows = &GetWorldObject(letter).transform[0][0];
        EXPECT_FLOAT_EQ(GetWorldObject(letter).transform[3][2], 75.0f);
        EXPECT_FLOAT_EQ(GetWorldObject(letter).transform[3][0], -0.35f);
        // Column 2 of rows 0 and 1 turns with the Z rotation.
        const double before = std::atan2(rows[6], rows[2]);
        // 2.5 seconds gives 25 frames of 100 ms at 10 fps and 360 frames of about 6.94 ms at 144
        // fps.
        const int frames = static_cast<int>(std::lround(2.5 * fps));
        harness.RunFrames(frames, 1000.0 / fps);
        EXPECT_NEAR(GetWorldObject(letter).transform[3][2], 0.0f, 1e-3f) << fps;
        const double turned = std::atan2(rows[6], rows[2]) - before;
        const double twoPi = 2.0 * std::numbers::pi;
        // 10 rad/s for 2.5 s is 25 rad. atan2 only gives the angle modulo 2π, so the turn is
        // compared with ±25 in that modulus, and either direction passes.
        const double off = std::min(std::abs(std::remainder(turned - 25.0, twoPi)),
                                    std::abs(std::remainder(turned + 25.0, twoPi)));
        EXPECT_LT(off, 2e-3) << fps;
        // The screen, its jobs and its job slots are torn down and attract mode is restored, so
        // the next frame rate starts from the same state.
        ShowLogoScreen(false, false);
        harness.loads.jobs.clear();
        gSelectJobs[0] = gSelectJobs[1] = 0;
        SetGameMode(kModeAttract);
    }
}

TEST_F(LoadingScreenTest, RaceJobDeliversTheRaceCarSets)
{
    SetGameMode(kModeRaceLoad);
    // Starting in race load with the second flag set queues a single race job of 11 folders
    // instead of the select jobs.
    ShowLogoScreen(true, true);
    ASSERT_EQ(harness.loads.jobs.size(), 1u);
    const auto& job = harness.loads.jobs.begin()->second;
    ASSERT_EQ(job.folders.size(), 11u);
    EXPECT_EQ(job.folders.front(), "HUD");
    EXPECT_EQ(job.folders[9], "TRACKS/TRACK1");
    EXPECT_EQ(job.folders.back(), "REFLECT");
    EXPECT_EQ(job.flags, 11);
    harness.loads.FinishAll();
    // The test waits for the countdown mode that follows the race load, giving up after 400
    // frames.
    harness.RunUntil([] { return gGameMode == kModeRaceCountdown; }, 400);
    EXPECT_EQ(gGameMode, kModeRaceCountdown);
    for (int slot = 0; slot < 8; ++slot) {
        // Slot i's car set is installed entry 1 + i, so the first installed entry is not one of
        // the eight slots.
        EXPECT_EQ(gCarSetIds[slot], harness.loads.installed[1 + static_cast<std::size_t>(slot)]);
    }
    EXPECT_FALSE(IsLogoShown());
}

} // namespace
} // namespace cvn
