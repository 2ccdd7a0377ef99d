/*
 * Checks how SetScreenLayout fills the full, 4:3 and HUD layouts from a window size and a HUD
 * bias, including the warning for an untested aspect ratio.
 */
#include "scene/ScreenLayout.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Every layout has fixed margins: top at 0, a safe area inset 5 on the left and top, and 10 on the
// right and bottom.
void ExpectArea(const ScreenLayout& l, float width, float left, float right, float scaleX,
                float scaleY)
{
    EXPECT_FLOAT_EQ(l.width, width);
    EXPECT_FLOAT_EQ(l.left, left);
    EXPECT_FLOAT_EQ(l.right, right);
    EXPECT_FLOAT_EQ(l.safe_left, left + 5.0f);
    EXPECT_FLOAT_EQ(l.safe_right, right - 10.0f);
    EXPECT_FLOAT_EQ(l.top, 0.0f);
    EXPECT_FLOAT_EQ(l.safe_top, 5.0f);
    EXPECT_FLOAT_EQ(l.safe_bottom, l.bottom - 10.0f);
    EXPECT_FLOAT_EQ(l.scale_x, scaleX);
    EXPECT_FLOAT_EQ(l.scale_y, scaleY);
}

TEST(ScreenLayout, FourByThreeWindowHasOneLayout)
{
    // For a 4:3 window all three layouts coincide. Scale is 1024/512 = 2 across and 768/384 = 2
    // down.
    SetScreenLayout(1024, 768, 0.5f);
    for (const ScreenLayout* l : {&gScreenLayoutFull, &gScreenLayout43, &gScreenLayoutHud}) {
        ExpectArea(*l, 1024, 0, 1024, 2, 2);
        EXPECT_FLOAT_EQ(l->safe_right, 1014);
        EXPECT_FLOAT_EQ(l->centre_x, 512);
        EXPECT_FLOAT_EQ(l->centre_y, 384);
        EXPECT_FLOAT_EQ(l->height, 768);
    }
}

TEST(ScreenLayout, WideWindowAndTheHudBias)
{
    SetScreenLayout(1920, 1080, 0.0f);
    // The full layout scales 1920/512 = 3.75 across and 1080/384 = 2.8125 down. The 4:3 area is
    // 1080*4/3 = 1440 wide and centred at (1920-1440)/2 = 240.
    ExpectArea(gScreenLayoutFull, 1920, 0, 1920, 3.75f, 2.8125f);
    ExpectArea(gScreenLayout43, 1440, 240, 1680, 2.8125f, 2.8125f);
    EXPECT_FLOAT_EQ(gScreenLayout43.safe_left, 245);
    EXPECT_FLOAT_EQ(gScreenLayout43.safe_right, 1670);
    ExpectArea(gScreenLayoutHud, 1440, 240, 1680, 2.8125f, 2.8125f);

    // A bias of 1 spreads the HUD over the full width. At 0.5 it takes half the extra 480, giving
    // a width of 1680 from 120.
    SetScreenLayout(1920, 1080, 1.0f);
    ExpectArea(gScreenLayoutHud, 1920, 0, 1920, 1440.0f / 512.0f, 1080.0f / 384.0f);

    SetScreenLayout(1920, 1080, 0.5f);
    ExpectArea(gScreenLayoutHud, 1680, 120, 1800, 2.8125f, 2.8125f);

    SetScreenLayout(1920, 1080, 7.0f);
    EXPECT_FLOAT_EQ(gScreenLayoutHud.width, 1920) << "the bias is clamped to 0..1";
}

TEST(ScreenLayout, NarrowWindowWarnsAndStillLaysOut)
{
    test::LogCapture log;
    SetScreenLayout(1280, 1024, 0.5f);
    EXPECT_TRUE(log.Contains("[W] Untested screen aspect ratio: 1280 by 1024"));
    // 1280x1024 is narrower than 4:3. The 4:3 area is 1024*4/3 = 1365.33 wide, so its left edge at
    // (1280-1365.33)/2 falls outside the window.
    EXPECT_NEAR(gScreenLayout43.width, 1365.33f, 0.01f);
    EXPECT_NEAR(gScreenLayout43.left, -42.67f, 0.01f);
    log.Clear();
    SetScreenLayout(1024, 768, 0.5f);
    EXPECT_FALSE(log.Contains("Untested"));
}

} // namespace
} // namespace cvn
