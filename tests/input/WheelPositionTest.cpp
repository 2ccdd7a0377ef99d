// The filtered wheel position and the wheel as a menu selector.
#include "input/WheelPosition.h"
#include "input/CabinetInputs.h"

#include <gtest/gtest.h>

#include <limits>

namespace cvn {
namespace {

class WheelPositionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetCabinetInputState();
        ResetWheelSelectorState();
    }
    void TearDown() override
    {
        ResetCabinetInputState();
        ResetWheelSelectorState();
    }
    static void At(int16_t position) { gWheelPosition.store(position); }
};

TEST_F(WheelPositionTest, TheFilterFollowsAtMostTwentyUnitsBehindAndCreepsTheRest)
{
    gWheelValue.store(1.0f);
    EXPECT_EQ(UpdateWheelPosition(), 2028);
    for (int16_t expected = 2029; expected <= 2048; ++expected) {
        ASSERT_EQ(FilterWheelPosition(), expected);
    }
    EXPECT_EQ(FilterWheelPosition(), 2048);

    gWheelValue.store(0.0f);
    EXPECT_EQ(FilterWheelPosition(), 20);
    EXPECT_EQ(FilterWheelPosition(), 19);
    gWheelValue.store(-10.0f / 2048.0f);
    EXPECT_EQ(FilterWheelPosition(), 10);
    gWheelValue.store(-1.0f);
    EXPECT_EQ(FilterWheelPosition(), -2028);

    ResetWheelPosition();
    gWheelValue.store(0.0f);
    EXPECT_EQ(FilterWheelPosition(), 0);
    // Values beyond full lock, or not numbers, never convert undefined.
    gWheelValue.store(1e30f);
    EXPECT_EQ(FilterWheelPosition(), 32747);
    ResetWheelPosition();
    gWheelValue.store(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(FilterWheelPosition(), 0);
}

TEST_F(WheelPositionTest, RawSelection)
{
    struct Case
    {
        int n, k;
        int16_t position;
        int item;
    };
    const Case cases[] = {
        {7, 1, -2048, 0}, {7, 1, 0, 3},     {7, 1, 2047, 6}, {7, 1, 2048, 6}, {2, 3, -700, 0},
        {2, 3, 700, 1},   {2, 3, -2048, 0}, {10, 1, -1, 5},  {4, 1, 1023, 2}, {13, 1, 0, 6},
    };
    for (const Case& c : cases) {
        At(c.position);
        EXPECT_EQ(GetWheelSelectionRaw(c.n, c.k), c.item)
            << c.n << " items, k " << c.k << ", at " << c.position;
    }
}

TEST_F(WheelPositionTest, HysteresisHoldsOnlyInTheLeftHalf)
{
    // Seven items: half-steps of 292 units. From half-step 3 (item 1), a wheel
    // just past the boundary into half-step 4 keeps item 1.
    At(-1000);
    ASSERT_EQ(GetWheelSelection(7, 1), 1);
    At(-879);
    EXPECT_EQ(GetWheelSelectionRaw(7, 1), 2);
    EXPECT_EQ(GetWheelSelection(7, 1), 1);
    // From half-step 9 (right half) the item follows at once.
    At(700);
    ASSERT_EQ(GetWheelSelection(7, 1), 4);
    At(873);
    EXPECT_EQ(GetWheelSelection(7, 1), 5);
    // Two half-steps away releases the hold in the left half too.
    At(-1200);
    ASSERT_EQ(GetWheelSelection(7, 1), 1);
    At(-500);
    EXPECT_EQ(GetWheelSelection(7, 1), 2);
}

TEST_F(WheelPositionTest, AllCallersShareOneMemory)
{
    // Thirteen items (half-steps of 157 units): half-step 5, then 1.
    At(-1200);
    ASSERT_EQ(GetWheelSelection(13, 1), 2);
    At(-1800);
    ASSERT_EQ(GetWheelSelection(13, 1), 0);
    // Two items: the wheel is over item 1 (half-step 2), but the half-step 1
    // remembered from the thirteen-item selection is next to it and below 2.
    At(100);
    EXPECT_EQ(GetWheelSelectionRaw(2, 1), 1);
    EXPECT_EQ(GetWheelSelection(2, 1), 0);
    At(1500);
    EXPECT_EQ(GetWheelSelection(2, 1), 1);
}

} // namespace
} // namespace cvn
