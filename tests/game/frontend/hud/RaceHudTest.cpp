// The race HUD's entry points, its radar geometry and the layout of a built
// HUD over the front-end harness.
#include "game/frontend/hud/RaceHud.h"
#include "FrontendHarness.h"
#include "HudTestScene.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/hud/RaceHudGeometry.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/Text.h"
#include "game/race/CrashWatch.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cvn {
namespace {

// Checks the race HUD's entry points against a front-end harness with no GPU. It covers the radar
// box geometry derived from the screen layout, that showing builds one 63-blit HUD only once, that
// hiding removes the HUD, the radio overlay and any attached start prompt, the radio overlay's
// timing, and the hooks the race calls. The harness member is built before the constructor body,
// so race mode and the reset track map name are in place for every test in the fixture. One test
// builds its own harness with textures missing. The last one compares a dump of every blit against
// a stored golden.
class RaceHudTest : public testing::Test
{
protected:
    RaceHudTest()
    {
        SetGameMode(kModeRace);
        ResetTrackMapName();
    }

    test::FrontendHarness harness{test::HudHarnessOptions()};
};

TEST_F(RaceHudTest, RadarBoxFollowsTheLayout)
{
    ShowRaceHud();
    const Blit& top = test::HudElement(25);
    EXPECT_EQ(top.texture, "MAPFRAME1");
    EXPECT_FLOAT_EQ(top.x, 165.0f);
    EXPECT_FLOAT_EQ(top.y, 118.0f);
    // At scale 1.875, 28.5 * 1.875 = 53.4375 and 98 * 1.875 = 183.75 past the safe edges give
    // these centres, and the y scale is -250 * 1.875 / 480 = -0.9765625.
    EXPECT_FLOAT_EQ(gRadarCentreX, 218.4375f);
    EXPECT_FLOAT_EQ(gRadarCentreY, 188.75f);
    EXPECT_FLOAT_EQ(gRadarScaleY, -0.9765625f);
    EXPECT_FLOAT_EQ(gRadarScaleX, (64.0f - 6.0f) * 1.875f / 206.24f);

    // A bigger window: the box grows with the HUD scale (1080 / 384) and
    // stays 28.5 design units right of the safe left edge.
    SetScreenLayout(1920, 1080, 0.0f);
    // The radar values are recomputed by UpdateMapFrameGeometry after the layout change.
    UpdateMapFrameGeometry();
    const float t = 1080.0f / 384.0f;
    EXPECT_FLOAT_EQ(gScreenLayoutHud.scale_y, t);
    EXPECT_FLOAT_EQ(gRadarScaleY, -250.0f * t / 480.0f);
    EXPECT_FLOAT_EQ(gRadarCentreX, gScreenLayoutHud.safe_left + 28.5f * t);
    EXPECT_FLOAT_EQ(gRadarCentreY, gScreenLayoutHud.safe_top + 98.0f * t);
}

TEST_F(RaceHudTest, ShowingTwiceBuildsOneHud)
{
    ShowRaceHud();
    const std::shared_ptr<Blit> first = gRaceHud;
    ASSERT_TRUE(first);
    EXPECT_EQ(GetBlitList().size(), 63u);
    EXPECT_EQ(gFinishFlagHidden, 1);
    // Showing stamps the radio overlay's end with the current clock, so no overlay is pending at
    // the start.
    EXPECT_EQ(gRadioOverlayUntil, static_cast<std::uint32_t>(GameClockLow()));
    ShowRaceHud();
    EXPECT_EQ(gRaceHud, first);
    EXPECT_EQ(GetBlitList().size(), 63u);
    // Only the attract race attaches the start prompt.
    EXPECT_FALSE(gStartPromptChain);
}

TEST_F(RaceHudTest, TheAttractRaceAttachesTheStartPrompt)
{
    gDemoRace = 1;
    ShowRaceHud();
    ASSERT_TRUE(gStartPromptChain);
    // The start prompt adds four blits to the HUD's 63.
    EXPECT_EQ(GetBlitList().size(), 63u + 4u);
    // The prompt hangs off the HUD's chain: taking the HUD down takes it too.
    HideRaceHud();
    EXPECT_TRUE(GetBlitList().empty());
}

TEST_F(RaceHudTest, HidingWithNothingShownOnlyClearsText)
{
    SelectFont(kFont1, true);
    DrawText(10, 10, "AB");
    const auto blits = GetBlitList().size();
    ASSERT_EQ(gTextBlits.size(), 2u);
    const auto other = CreateBlit("BONUS", 0, 0, 0);
    HideRaceHud();
    EXPECT_TRUE(gTextBlits.empty());
    // One blit added (BONUS) and the two text blits removed; the unrelated blit stays listed
    // exactly once.
    EXPECT_EQ(GetBlitList().size(), blits + 1 - 2);
    EXPECT_EQ(other->list_entries, 1u);
}

TEST_F(RaceHudTest, HidingTakesBothChainsDown)
{
    ShowRaceHud();
    ShowRadioOverlay();
    // The flag is made visible first, so the check below shows that hiding sets it back to hidden.
    gFinishFlagHidden = 0;
    HideRaceHud();
    EXPECT_FALSE(gRaceHud);
    EXPECT_FALSE(gRadioOverlay);
    EXPECT_TRUE(GetBlitList().empty());
    EXPECT_EQ(gFinishFlagHidden, 1);
    // Shown again from scratch.
    ShowRaceHud();
    EXPECT_EQ(GetBlitList().size(), 63u);
}

TEST_F(RaceHudTest, RadioOverlayIsBuiltOnceAndItsTimeMoves)
{
    ShowRaceHud();
    ShowRadioOverlay();
    const std::shared_ptr<Blit> overlay = gRadioOverlay;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(gHudMessageId, kHudMessageRadio);
    // 63 HUD blits plus the overlay's two.
    EXPECT_EQ(GetBlitList().size(), 65u);
    harness.Advance(2000);
    ShowRadioOverlay();
    EXPECT_EQ(gRadioOverlay, overlay);
    EXPECT_EQ(GetBlitList().size(), 65u);
    // Each call pushes the end to now + 3000, so a repeated call extends the overlay without
    // building it again.
    EXPECT_EQ(gRadioOverlayUntil, static_cast<std::uint32_t>(GameClockLow()) + 3000u);

    // The station digit is made on DIGIT2 and drawn from sheet 4.
    const Blit& digit = test::ChainElement(gRadioOverlay, 1);
    EXPECT_EQ(digit.user_word & 0xff, 0x42);
    gRadioStation = 2;
    UpdateBlits();
    EXPECT_EQ(digit.texture, "DIGIT4");
    // Station 2 shows the digit 3.
    EXPECT_EQ(test::ShownDigit(digit), 3);
    EXPECT_EQ(digit.hidden, 0);
    // Gone 3 s after the last call, still in the list.
    harness.Advance(3001);
    UpdateBlits();
    EXPECT_EQ(digit.hidden, 1);
    EXPECT_EQ(test::ChainElement(gRadioOverlay, 0).hidden, 1);
}

TEST_F(RaceHudTest, RadioOverlayOnlyInARaceWithoutTheGameOverPlace)
{
    struct Case
    {
        GameMode mode;
        std::int16_t message;
        bool built;
    };
    for (const Case c : {Case{kModeRace, -1, true}, Case{kModeRace, 2, false},
                         Case{kModeRaceCountdown, -1, false}, Case{kModeAttract, -1, false}}) {
        // Each case starts with nothing shown and a zero end time, so a non-zero end can only come
        // from this call.
        HideRaceHud();
        SetGameMode(c.mode);
        gHudMessageId = c.message;
        gRadioOverlayUntil = 0;
        ShowRadioOverlay();
        EXPECT_EQ(static_cast<bool>(gRadioOverlay), c.built) << c.mode << " " << c.message;
        EXPECT_EQ(gRadioOverlayUntil != 0, c.built) << c.mode << " " << c.message;
    }
}

TEST_F(RaceHudTest, TheRaceReachesTheHudThroughItsHooks)
{
    harness.InitGame();
    SetGameMode(kModeRace);
    const std::int32_t elapsed = 83456;
    // 83456 ms is 1:23.456; the first five checkpoint digits read 1, 2, 3, 4, 5.
    gTimerStart = GameClockLow() - elapsed;
    ShowCheckpointTime();
    EXPECT_EQ(gCheckpointShowUntil, GameClockLow() + 3000);
    EXPECT_EQ(std::vector<int>(gCheckpointDigits.begin(), gCheckpointDigits.begin() + 5),
              (std::vector<int>{1, 2, 3, 4, 5}));
    ShowTimeExtension(3000);
    EXPECT_EQ(gBonusShowUntil, GameClockLow() + 3000);
    gTrackMapScaleX = 0.5f;
    gTrackMapScaleY = -0.25f;
    gTrackMapOffsetX = 100.0f;
    gTrackMapOffsetY = 200.0f;
    // World x and z are scaled by 40 and mapped through the track map, and y is ignored: x = 20 +
    // 100 - 26.25 = 93.75 and y = -20 + 200 - 26.25 = 153.75.
    SetFinishFlagMarker({1.0f, 7.0f, 2.0f}, 0);
    EXPECT_EQ(gFinishFlagHidden, 0);
    EXPECT_FLOAT_EQ(gFinishFlagX, 40.0f * 0.5f + 100.0f - 14.0f * 1.875f);
    EXPECT_FLOAT_EQ(gFinishFlagY, 40.0f * 2.0f * -0.25f + 200.0f - 14.0f * 1.875f);
}

TEST_F(RaceHudTest, ResetTrackMapNameStartsOver)
{
    // All three values are changed first, so each one shows that ResetTrackMapName restores it.
    gTrackMapName = "TRACK5_2";
    gRadioOverlayUntil = 77;
    gRadarCentreX = 0.0f;
    ResetTrackMapName();
    EXPECT_EQ(gTrackMapName, "TRACK1_1");
    EXPECT_EQ(gRadioOverlayUntil, 0u);
    EXPECT_FLOAT_EQ(gRadarCentreX, 218.4375f);
}

TEST(RaceHud, AMissingTextureStillBuildsTheHud)
{
    test::FrontendHarness::Options options = test::HudHarnessOptions();
    options.missing = {"TRAFFIC", "MARKERS", "TMAPDOT", "SHIFTER", "FLAG", "WRONGWAYTEXT"};
    test::FrontendHarness missing(options);
    test::SetHudCamera();
    SetGameMode(kModeRace);
    ResetTrackMapName();
    test::PlaceHudCars({{0, 0, 0, 2, 0}, {1, 5, 20, 2, 1}});
    gRaceOption = 1;
    // A non-zero angle and a shown flag make the frames touch the elements whose textures are
    // missing.
    gWrongWayAngle = 3.0f;
    ShowRaceHud();
    EXPECT_EQ(GetBlitList().size(), 63u);
    gFinishFlagHidden = 0;
    for (int i = 0; i < 10; ++i) {
        missing.Advance(50);
        UpdateBlits();
    }
    // Ten 50 ms frames with missing textures neither add nor drop blits.
    EXPECT_EQ(GetBlitList().size(), 63u);
    EXPECT_EQ(test::HudElement(55).texture, "HUDARROW");
}

// The whole HUD of a three-car race after a few frames.
TEST_F(RaceHudTest, ThreeCarRaceLayout)
{
    test::SetHudCamera();
    test::PlaceHudCars({{0, 0, 30, 2, 1}, {3, 4, 60, 1, 0}, {5, -6, 10, 2, 2}});
    gTrackIndex = 1;
    gRaceOption = 1;
    gCarView[0].speedo = 87.4f;
    gCarView[0].tach = 4200;
    SetTimer(45000);
    ShowRaceHud();
    for (int i = 0; i < 3; ++i) {
        harness.Advance(100);
        UpdateBlits();
    }
    // Any change to the layout, or to the animation over three 100 ms frames, changes the dump and
    // fails the comparison.
    test::FrontendHarness::ExpectGolden("race_hud_three_cars", test::FrontendHarness::DumpBlits());
}

} // namespace
} // namespace cvn
