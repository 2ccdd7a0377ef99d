// The car select animations at fixed frame times: the turntable's chase and
// blend, the pad tilt's drive-off, the performance bars and the icon cells.
#include "game/frontend/select/CarSelectAnimations.h"
#include "FrontendHarness.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/select/CarSelect.h"
#include "game/race/visuals/GameCameras.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvn {
namespace {

// Frame length in milliseconds at 30 frames a second (33.33 ms); tests switch between this and
// shorter frames to show that results do not depend on the frame rate.
constexpr double k30Hz = 100.0 / 3.0;

// The constructor resets the car-select globals that Animate reads, so each test starts with four
// choices, wheel item 0, no pick time and carousel position -1.
class TurntableTest : public testing::Test
{
protected:
    TurntableTest()
    {
        gCarChoiceCount = 4;
        gCarWheelItem = 0;
        gCarPickTime = 0;
        gCarouselPos = -1;
    }
    // Runs one animation step on the fixture's blit; the step length comes from the frame time
    // last set with SetFrameMs.
    void Frame() { turntable.Animate(blit); }

    test::FrontendHarness harness;
    Blit blit{"BLACK2", 0, 0.0f, 0.0f, 64.0f, 64.0f};
    CarSelectBlitAnimation turntable;
};

// On a circle of eight positions, going from 7.5 forward to 0 covers 0.5, so the first frame's
// delta is 0.5. The velocity must stay non-negative until the position wraps past 8 back to near
// 0, instead of turning back the long way.
TEST_F(TurntableTest, TurnsForwardThroughTheWrap)
{
    test::FrontendHarness::SetFrameMs(k30Hz);
    gCarouselPos = 3;
    turntable.position = 7.5f;
    Frame();
    EXPECT_FLOAT_EQ(turntable.delta, 0.5f);
    EXPECT_GT(turntable.velocity, 0.0f);
    bool wrapped = false;
    for (int i = 0; i < 200; ++i) {
        const float before = turntable.position;
        Frame();
        if (!wrapped) {
            EXPECT_GE(turntable.velocity, 0.0f) << "forward up to the wrap";
        }
        // A drop in position between frames is the wrap from near 8 back to near 0.
        wrapped = wrapped || turntable.position < before;
    }
    EXPECT_TRUE(wrapped);
    // Checks the distance to 0 from either side of the wrap, so both 0.01 and 7.99 count as
    // arrived.
    EXPECT_LT(std::min(turntable.position, 8.0f - turntable.position), 0.05f);
    EXPECT_EQ(gCarouselPos, 0);
    EXPECT_EQ(gTurntableRotating, 0);
}

// The cap comes from ScaleByFrameTimeF, so it is recomputed for each frame time before being
// checked.
TEST_F(TurntableTest, NeverFasterThanVmax)
{
    for (const double ms : {k30Hz, k30Hz / 2.0}) {
        SCOPED_TRACE(ms);
        test::FrontendHarness::SetFrameMs(ms);
        const float vmax = ScaleByFrameTimeF(0.05f, 1);
        for (int i = 0; i < 600; ++i) {
            // The wheel item flips between 3 and 0 every 40 frames, so the turntable keeps
            // starting long turns in both directions while its speed is checked.
            gCarWheelItem = static_cast<std::int16_t>((i / 40) % 2 == 0 ? 3 : 0);
            Frame();
            EXPECT_LE(std::fabs(turntable.velocity), vmax);
        }
    }
}

// After 10 chase frames, setting a pick time turns position into a blend weight. Each frame takes
// 0.05 off (0.95, 0.90, ...), reaching 0 after 20 frames at both 30 and 144 Hz, and the 21st frame
// holds it at exactly 0.
TEST_F(TurntableTest, BlendsToThePadIn20FramesAtAnyRate)
{
    for (const double ms : {k30Hz, 1000.0 / 144.0}) {
        SCOPED_TRACE(ms);
        test::FrontendHarness::SetFrameMs(ms);
        // Fresh animation and globals for each frame rate, so the second pass does not start
        // mid-blend.
        turntable = CarSelectBlitAnimation{};
        gCarouselPos = -1;
        gCarPickTime = 0;
        gCarWheelItem = 2;
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
        gCarPickTime = 1;
        std::vector<float> weights;
        for (int i = 0; i < 21; ++i) {
            Frame();
            weights.push_back(turntable.position);
        }
        EXPECT_FLOAT_EQ(weights[0], 0.95f);
        EXPECT_FLOAT_EQ(weights[1], 0.90f);
        EXPECT_NEAR(weights[19], 0.0f, 1e-6f) << "20 frames";
        EXPECT_EQ(weights[20], 0.0f);
        // Wheel item 2 out of eight positions: 2/8 = 0.25.
        EXPECT_FLOAT_EQ(turntable.delta, 2.0f / 8.0f);
    }
}

// With a pick time set, the pad tilt falls frame by frame. The camera start must be flagged
// exactly once, on the frame the tilt crosses -0.12, and the drive-off state must end at 6.
TEST_F(TurntableTest, DriveOffAndCameraAdvanceStartOnceAsTheTiltPasses)
{
    for (const double ms : {k30Hz, 1000.0 / 144.0}) {
        SCOPED_TRACE(ms);
        test::FrontendHarness::SetFrameMs(ms);
        gPadTilt = 0.0f;
        gDriveOffState = 0;
        gCarPickTime = 1;
        gCameraKeysStart = 0;
        int advances = 0;
        for (int i = 0; i < 1000; ++i) {
            const float before = gPadTilt;
            Frame();
            if (gCameraKeysStart != 0) {
                ++advances;
                // Clearing the flag after each hit means a second start would be counted rather
                // than hidden.
                gCameraKeysStart = 0;
                EXPECT_GT(before, -0.12f);
                EXPECT_LE(gPadTilt, -0.12f);
                EXPECT_EQ(gDriveOffState, 2) << "state 1 runs at once";
            }
        }
        EXPECT_EQ(advances, 1);
        EXPECT_EQ(gDriveOffState, 6) << "the drive-off ran through";
    }
}

// Parameterised by screen scale: a 512×384 screen times 1 or 2, so the 4:3 layout's scale_x equals
// the parameter.
class BarTest : public testing::TestWithParam<int>
{
protected:
    BarTest() : harness(Options()) {}
    static test::FrontendHarness::Options Options()
    {
        test::FrontendHarness::Options options;
        options.width = static_cast<std::uint32_t>(512 * GetParam());
        options.height = static_cast<std::uint32_t>(384 * GetParam());
        return options;
    }

    test::FrontendHarness harness;
};

// Eight bars spaced 64 apart. The first bar's end, divided by the scale, gains half the remaining
// distance to 100 each frame, truncated: 50, then 50+25=75, +12=87, +6=93, +3=96, +2=98, +1=99,
// then +0 stays at 99.
TEST_P(BarTest, TheFirstRowGrowsToItsEndInTruncatedSteps)
{
    test::FrontendHarness::SetFrameMs(k30Hz);
    ASSERT_EQ(gScreenLayout43.left, 0.0f);
    ASSERT_EQ(gScreenLayout43.scale_x, static_cast<float>(GetParam()));
    gCarWheelItem = 0;
    gCarChosen = 0;
    std::vector<BlitDescriptor> list;
    for (int k = 0; k < 8; ++k) {
        list.push_back({"COLORBAR01", PlaceX(gScreenLayout43, 0.0f, 64.0f * static_cast<float>(k)),
                        0, 0, MakeFactory<BarBlitAnimation>(), k});
    }
    const std::shared_ptr<Blit> head = CreateBlitChain(list);
    std::vector<Blit*> bars;
    for (Blit* b = head.get(); b != nullptr; b = b->next.get()) {
        bars.push_back(b);
    }
    ASSERT_EQ(bars.size(), 8u);
    const auto scale = static_cast<std::int64_t>(GetParam());
    // The chain's build ran the first frame.
    std::vector<std::int64_t> ends{bars[0]->cache_word / scale};
    for (int frame = 0; frame < 7; ++frame) {
        for (Blit* b : bars) {
            b->animation->Animate(*b);
        }
        ends.push_back(bars[0]->cache_word / scale);
    }
    EXPECT_EQ(ends, (std::vector<std::int64_t>{50, 75, 87, 93, 96, 98, 99, 99}));
    EXPECT_EQ(bars[0]->hidden, 0);
    // An end of 99 fills the first bar's 64 texels and 35 of the second's. The second bar's screen
    // width scales with the screen, and the remaining six bars stay hidden.
    EXPECT_EQ(bars[0]->src_right - bars[0]->src_left + 1.0f, 64.0f);
    EXPECT_EQ(bars[1]->hidden, 0);
    EXPECT_EQ(bars[1]->src_right - bars[1]->src_left + 1.0f, 35.0f);
    EXPECT_EQ(bars[1]->width, 35.0f * static_cast<float>(scale));
    for (std::size_t k = 2; k < bars.size(); ++k) {
        EXPECT_EQ(bars[k]->hidden, 1) << k;
    }
    RemoveBlit(head);
}

INSTANTIATE_TEST_SUITE_P(Scales, BarTest, testing::Values(1, 2));

// The cell is found from the texture coordinates: columns 12 texels wide, rows 24 high counted
// down from texel 63. Colour 8 with the second argument 1 must land in cell 18, row 1 column 8,
// and the call returns true and unhides the icon.
TEST(CarColourIcon, CellIsColourPlusNineRowsPlusOne)
{
    test::FrontendHarness harness;
    const std::shared_ptr<Blit> icon = CreateBlit("CARICON", 0, 0, 0);
    icon->hidden = 1;
    EXPECT_TRUE(SetCarColourIcon(*icon, 8, 1));
    EXPECT_EQ(icon->hidden, 0);
    // 128 x 64 texels: ten cells a row, rows from the top.
    constexpr int kPerRow = 10;
    const int column = static_cast<int>(icon->src_left) / 12;
    const int row = (64 - 1 - static_cast<int>(icon->src_top)) / 24;
    EXPECT_EQ(row * kPerRow + column, 18);
    // Colour -1 maps to cell 0, at texel column 0.
    SetCarColourIcon(*icon, -1, 0);
    EXPECT_EQ(icon->src_left, 0.0f) << "local white: cell 0";
    RemoveBlit(icon);
}

} // namespace
} // namespace cvn
