// Waiting on the game clock: the clock thread moves it on, or the wait gives up.
#include "core/GameClockWait.h"
#include "core/GameClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace cvn {
namespace {

using Clock = std::chrono::steady_clock;

class GameClockWaitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameClockState();
        SetGameClockWait(nullptr);
    }
    void TearDown() override
    {
        SetGameClockWait(nullptr);
        ResetGameClockState();
    }
};

TEST_F(GameClockWaitTest, ReturnsOnceAMovingClockReachesTheTarget)
{
    const int64_t start = gGameClockMs.load();
    std::atomic<bool> stop{false};
    // A step per turn, neither sleeping nor yielding: on a busy machine the
    // ticker gets the processor for whole time slices, in each of which it
    // passes the target many times over, well within the wait's limit.
    std::thread ticker([&] {
        while (!stop.load()) {
            gGameClockMs.fetch_add(1);
        }
    });
    // The ticker runs before the wait's limit starts.
    while (gGameClockMs.load() == start) {
        std::this_thread::yield();
    }
    // Far more steps than pass between reading the clock and a first look.
    constexpr int64_t kSteps = 20'000;
    const int64_t target = gGameClockMs.load() + kSteps;
    const bool reached = WaitGameClock(target);
    const int64_t seen = gGameClockMs.load();
    stop = true;
    ticker.join();
    EXPECT_TRUE(reached);
    EXPECT_GE(seen, target);
}

TEST_F(GameClockWaitTest, AStoppedClockGivesUpAfterTheSteadyLimit)
{
    const auto before = Clock::now();
    EXPECT_FALSE(WaitGameClock(gGameClockMs.load() + 10));
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(kGameClockWaitLimitMs));
}

TEST_F(GameClockWaitTest, ATargetAlreadyPassedReturnsAtOnce)
{
    EXPECT_TRUE(WaitGameClock(gGameClockMs.load()));
    EXPECT_TRUE(WaitGameClock(gGameClockMs.load() - 5));
}

int64_t gHookTarget = 0;

TEST_F(GameClockWaitTest, AnInstalledWaitReplacesTheBusyWait)
{
    SetGameClockWait([](int64_t untilMs) {
        gHookTarget = untilMs;
        gGameClockMs.store(untilMs);
    });
    const int64_t target = gGameClockMs.load() + 30;
    EXPECT_TRUE(WaitGameClock(target));
    EXPECT_EQ(gHookTarget, target);

    SetGameClockWait([](int64_t) {});
    EXPECT_FALSE(WaitGameClock(gGameClockMs.load() + 1)) << "a hook that leaves the clock";
}

} // namespace
} // namespace cvn
