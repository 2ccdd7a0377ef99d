// Layout lists, blit chains and the frame-time scaling, and the harness's
// smoke run.
#include "game/frontend/kit/BlitChains.h"
#include "FrontendHarness.h"
#include "core/GameTimer.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cvn {
namespace {

// Moves right by one step a frame; ends (false) on the frame its user word names.
class Slide : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override
    {
        ++frames;
        blit.x += 8.0f;
        blit.fade = static_cast<std::uint8_t>(frames * 10);
        blit.Commit();
        return blit.user_word == 0 || frames < blit.user_word;
    }
    int frames = 0;
};

class BlitChainsTest : public testing::Test
{
protected:
    test::FrontendHarness harness;
};

TEST_F(BlitChainsTest, HarnessSmokeTwoElementChainThreeFrames)
{
    const ScreenLayout& l = gScreenLayout43;
    SetTimer(5000);
    const std::vector<BlitDescriptor> list{
        {"BLACK2", PlaceX(l, l.left, 16), PlaceY(l, l.top, 8), 64, MakeFactory<Slide>(), 0},
        {"COUNTDOWN1", PlaceX(l, l.centre_x, -32), PlaceY(l, l.safe_top, -2), 128, {}, 77},
    };
    const BlitPtr head = CreateBlitChain(list);
    ASSERT_TRUE(head);
    for (int frame = 0; frame < 3; ++frame) {
        UpdateBlits();
    }
    test::FrontendHarness::ExpectGolden("two_element_chain", test::FrontendHarness::DumpBlits());
    RemoveBlit(head);
    EXPECT_TRUE(GetBlitList().empty()) << "the head takes the chain with it";
}

TEST_F(BlitChainsTest, ARefusedElementEndsTheBuild)
{
    const auto ending = [](int userWord) {
        return BlitDescriptor{"BLACK2", 0, 0, 0, MakeFactory<Slide>(), userWord};
    };
    // The first element's first Animate returns false: nothing stays.
    EXPECT_FALSE(CreateBlitChain({ending(1), ending(0)}));
    EXPECT_TRUE(GetBlitList().empty());
    // The third's does: a chain of two, the fourth never made.
    const BlitPtr head = CreateBlitChain({ending(0), ending(0), ending(1), ending(0)});
    ASSERT_TRUE(head);
    ASSERT_TRUE(head->next);
    EXPECT_FALSE(head->next->next);
    EXPECT_EQ(GetBlitList().size(), 2u);
    EXPECT_THROW(CreateBlitChain({}), std::runtime_error);
}

TEST_F(BlitChainsTest, AnElementWithoutFactoryKeepsUserWordMinusOne)
{
    const BlitPtr head = CreateBlitChain({{"BLACK2", 3, 4, 200, {}, 1234}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->user_word, -1);
    EXPECT_EQ(head->fade, 200);
    EXPECT_FALSE(head->animation);
    // A missing texture is still built and linked.
    const BlitPtr missing =
        CreateBlitChain({{"NOSUCH", 0, 0, 0, {}, 0}, {"BLACK2", 0, 0, 0, {}, 0}});
    ASSERT_TRUE(missing && missing->next);
    EXPECT_EQ(missing->texture_missing, 1);
}

TEST_F(BlitChainsTest, PlacementRoundsHalvesAwayFromZero)
{
    const ScreenLayout& l = gScreenLayout43; // 1280x720: left 160, scale 1.875
    EXPECT_EQ(PlaceX(l, l.left, 256.0f), 640);
    // 117.5 rounds up, -117.5 down.
    ScreenLayout unit = l;
    unit.scale_x = 1.0f;
    unit.scale_y = 1.0f;
    EXPECT_EQ(PlaceX(unit, 0.0f, 117.5f), 118);
    EXPECT_EQ(PlaceY(unit, 0.0f, -117.5f), -118);
    EXPECT_EQ(PlaceY(l, l.safe_top, -2.0f),
              static_cast<int>(std::lroundf(-2.0f * 1.875f + l.safe_top)));
}

TEST_F(BlitChainsTest, ScaleByFrameTime)
{
    test::FrontendHarness::SetFrameMs(50.0 / 3.0);
    EXPECT_DOUBLE_EQ(ScaleByFrameTime(8.0, 1), 4.0);
    EXPECT_DOUBLE_EQ(ScaleByFrameTime(8.0, 2), 2.0);
    EXPECT_EQ(ScaleByFrameTime(8.0, 0), 8.0);
    EXPECT_FLOAT_EQ(ScaleByFrameTimeF(8.0f, 1), 4.0f);
    test::FrontendHarness::SetFrameMs(1000.0 / 30.0);
    EXPECT_EQ(ScaleByFrameTime(8.0, 3), 8.0);
}

} // namespace
} // namespace cvn
