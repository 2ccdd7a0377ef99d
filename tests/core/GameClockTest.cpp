#include "core/GameClock.h"

#include "core/WheelForce.h"

#include "support/FakeThreadClock.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

constexpr int64_t kMs = 1'000'000;

class GameClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGameClockSource(&clock);
        ResetGameClockState();
        ResetGameClock();
    }
    void TearDown() override
    {
        SetGameClockSource(nullptr);
        ResetGameClockState();
    }
    // The main thread finishes a frame that took ms milliseconds, then the clock ticks.
    void Frame(double ms)
    {
        clock.Advance(static_cast<int64_t>(ms * kMs));
        gFrameCounter.fetch_add(1);
        TickGameClock();
    }
    test::FakeThreadClock clock;
};

TEST_F(GameClockTest, ResetValues)
{
    EXPECT_EQ(gGameClockMs.load(), 65536);
    EXPECT_EQ(gClockNowMs.load(), 65536.0);
    EXPECT_EQ(SetInterruptLevel(0), 0);
    EXPECT_EQ(SetInterruptLevel(1), 0);
    EXPECT_EQ(SetInterruptLevel(-7), 0);
}

// The first call fixes the origin; a clock that moves between two reads must
// not make that call negative.
TEST(GameTimeNanos, TheFirstCallIsNeverNegative)
{
    test::FakeThreadClock clock;
    clock.stepPerRead = 1000;
    SetGameClockSource(&clock);
    ResetGameClockState();
    const int64_t first = GameTimeNanos();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, clock.stepPerRead);
    EXPECT_GT(GameTimeNanos(), first);
    SetGameClockSource(nullptr);
    ResetGameClockState();
}

TEST_F(GameClockTest, MillisecondsCarryTheirFraction)
{
    clock.Advance(2 * kMs + kMs / 2);
    TickGameClock();
    EXPECT_EQ(gGameClockMs.load(), 65538);
    EXPECT_DOUBLE_EQ(gClockNowMs.load(), 65538.5);
    clock.Advance(kMs / 2);
    TickGameClock();
    EXPECT_EQ(gGameClockMs.load(), 65539) << "the half millisecond left over counts now";
    clock.Advance(kMs / 4);
    TickGameClock();
    EXPECT_EQ(gGameClockMs.load(), 65539);
}

TEST_F(GameClockTest, SimulationTicksAreTenMicroseconds)
{
    const int64_t start = SimTimeTicks();
    clock.Advance(kMs);
    EXPECT_EQ(SimTimeTicks() - start, 100);
    SetSimTimeOffset(5);
    EXPECT_EQ(SimTimeTicks() - start, 105);
    ResetGameClock();
    EXPECT_EQ(SimTimeTicks() - start, 100);
}

TEST_F(GameClockTest, FrameDurationsAreCappedAndAveraged)
{
    Frame(10);
    EXPECT_DOUBLE_EQ(gSmoothedFrameMs.load(), 10.0) << "the first frame counts from the reset";
    Frame(20);
    Frame(30);
    EXPECT_DOUBLE_EQ(gSmoothedFrameMs.load(), 20.0);
    Frame(50);
    EXPECT_NEAR(gSmoothedFrameMs.load(), (60.0 + 1000.0 / 30.0) / 4.0, 1e-9)
        << "a 50 ms frame counts as 33.33 ms";
}

TEST_F(GameClockTest, TicksWithoutANewFrameRecordNothing)
{
    Frame(16);
    for (int i = 0; i < 5; ++i) {
        clock.Advance(kMs);
        TickGameClock();
    }
    EXPECT_DOUBLE_EQ(gSmoothedFrameMs.load(), 16.0);
    // Three frames finish between two ticks: one duration of 12 ms is recorded.
    clock.Advance(7 * kMs);
    gFrameCounter.fetch_add(3);
    TickGameClock();
    EXPECT_DOUBLE_EQ(gSmoothedFrameMs.load(), (16.0 + 12.0) / 2.0);
}

TEST_F(GameClockTest, MeanCoversTheLast500Frames)
{
    for (int i = 0; i < 500; ++i) {
        Frame(10);
    }
    EXPECT_NEAR(gSmoothedFrameMs.load(), 10.0, 1e-9);
    Frame(30); // 501st frame: the first 10 ms frame leaves the window
    EXPECT_NEAR(gSmoothedFrameMs.load(), 10.0 + 20.0 / 500.0, 1e-9);
    for (int i = 0; i < 499; ++i) {
        Frame(30);
    }
    EXPECT_NEAR(gSmoothedFrameMs.load(), 30.0, 1e-9);
    for (int i = 0; i < 1000; ++i) {
        Frame(i % 2 == 0 ? 5 : 25);
    }
    EXPECT_NEAR(gSmoothedFrameMs.load(), 15.0, 1e-9);
}

// Every clock tick hands the steering-force word to the impact accumulator:
// its magnitude, clamped to 127, after the leak of 1/16384.
TEST_F(GameClockTest, EachTickFeedsTheForceWordToTheImpactAccumulator)
{
    struct Case
    {
        std::int16_t force;
        std::int32_t impact;
    };
    const Case cases[] = {{0, 0},     {50, 50},    {-50, 50},    {127, 127},
                          {128, 127}, {-128, 127}, {32767, 127}, {-32768, 127}};
    for (const Case& c : cases) {
        ResetWheelForce();
        gWheelForceOutput.store(c.force);
        TickGameClock();
        EXPECT_EQ(WheelImpactLevel(), c.impact) << c.force;
    }
    ResetWheelForce();
    gWheelForceOutput.store(-1000);
    for (int i = 0; i < 200; ++i) {
        TickGameClock();
    }
    // 200 x 127 = 25400; the leak takes 1 per tick once the level passes 16384.
    EXPECT_EQ(WheelImpactLevel(), 25400 - 70);
    ResetWheelForce();
    EXPECT_EQ(WheelImpactLevel(), 0);
    EXPECT_EQ(gWheelForceOutput.load(), 0);
}

} // namespace
} // namespace cvn
