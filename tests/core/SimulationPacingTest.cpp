/*
 * Checks the simulation pacing: SimWaitMicros gives how long to wait after a tick, and
 * PaceSimulation spends that wait as a sleep of a fraction of it followed by a spin, then moves
 * the fraction by how the sleep turned out. The fake clock advances a set step on each read, can
 * oversleep by a set amount, and records each sleep it is asked for.
 */
#include "core/SimulationPacing.h"

#include "support/FakeThreadClock.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

constexpr int64_t kUs = 1000;

TEST(SimulationPacing, WaitAfterATick)
{
    // The tick's cost is counted in whole microseconds of the 5000 us period. For example, 1500 us
    // plus 999 ns still leaves 3500 us, and from 4500 us on the wait stays at its floor of 500 us.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 5000},         {1000 * kUs, 4000}, {1500 * kUs + 999, 3500}, {4500 * kUs + 999, 500},
        {4501 * kUs, 500}, {6000 * kUs, 500},
    };
    for (auto [tick, wait] : cases) {
        EXPECT_EQ(SimWaitMicros(tick), wait) << tick;
    }
}

TEST(SimulationPacing, OnTimeSleepSpinsTheRestAndRaisesTheFraction)
{
    test::FakeThreadClock clock;
    clock.stepPerRead = 10 * kUs;
    const int64_t tickEnd = clock.now;
    float f = PaceSimulation(clock, tickEnd, 4000, 0.1f);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    // A fraction of 0.1 of the 4000 us wait asks for a 400 us sleep, and an on-time sleep raises
    // the fraction by 0.01.
    EXPECT_NEAR(clock.sleeps[0], 400.0, 1e-3);
    EXPECT_FLOAT_EQ(f, 0.11f);
    EXPECT_GE(clock.now - tickEnd, 4000 * kUs) << "the spin waits out the period";
}

TEST(SimulationPacing, OversleepCutsTheFraction)
{
    test::FakeThreadClock clock;
    clock.oversleepNs = 5000 * kUs;
    const int64_t tickEnd = clock.now;
    // An oversleep cuts 0.9 to 0.5. Starting from 0.3, the same cut would go below 0, so the
    // result stops at 0.
    EXPECT_FLOAT_EQ(PaceSimulation(clock, tickEnd, 4000, 0.9f), 0.5f);
    EXPECT_FLOAT_EQ(PaceSimulation(clock, clock.now, 4000, 0.3f), 0.0f) << "clamped at 0";
}

TEST(SimulationPacing, ConstantOversleepEndsInAPureSpin)
{
    test::FakeThreadClock clock;
    clock.stepPerRead = 100 * kUs;
    clock.oversleepNs = 5000 * kUs;
    float f = kInitialSleepFraction;
    for (int i = 0; i < 3; ++i) {
        f = PaceSimulation(clock, clock.now, 4000, f);
    }
    EXPECT_EQ(f, 0.0f);
    // A zero-length sleep still oversleeps here, so the fraction stays at 0.
    f = PaceSimulation(clock, clock.now, 4000, f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(clock.sleeps.back(), 0.0);
}

TEST(SimulationPacing, FractionNeverPassesItsCeiling)
{
    test::FakeThreadClock clock;
    clock.stepPerRead = 50 * kUs;
    float f = 0.985f;
    f = PaceSimulation(clock, clock.now, 5000, f);
    // From 0.985 the on-time raise would pass 0.99, so the result is capped there.
    EXPECT_FLOAT_EQ(f, 0.99f);
}

} // namespace
} // namespace cvn
