// The timing threads. Their rates are checked on a fake clock, which only the
// thread under test reads while it runs, so a loaded machine cannot skew them;
// one loose check runs on real time.
#include "core/ClockThread.h"
#include "core/GameClock.h"
#include "core/SimulationPacing.h"
#include "core/SimulationThread.h"

#include "support/FakeThreadClock.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNsPerMicro = 1000;
constexpr int64_t kNsPerMs = 1'000'000;

using test::PollUntil;

// A fake clock that moves a microsecond per read, so that the pacing's spin ends.
class FakeTimeTest : public testing::Test
{
protected:
    FakeTimeTest() { clock.stepPerRead = kNsPerMicro; }
    test::FakeThreadClock clock;
};

TEST(TimingThreads, StoppingAThreadThatNeverStartedDoesNothing)
{
    std::mutex mutex;
    ClockThread clock;
    SimulationThread simulation(&mutex, [] {});
    clock.Stop();
    simulation.Stop();
    EXPECT_FALSE(clock.IsRunning());
    EXPECT_FALSE(simulation.IsRunning());
}

TEST(TimingThreads, TheSimulationMutexIsUnpublishedWithItsThread)
{
    std::mutex mutex;
    {
        SimulationThread simulation(&mutex, [] {});
        simulation.Start();
        EXPECT_EQ(gSimulationMutex, &mutex);
    }
    EXPECT_EQ(gSimulationMutex, nullptr);
}

TEST_F(FakeTimeTest, SimulationTicksEvery5Milliseconds)
{
    std::mutex mutex;
    std::vector<int64_t> tickTimes; // written by the simulation thread only
    std::atomic<int> ticks{0};
    SimulationThread simulation(
        &mutex,
        [&] {
            tickTimes.push_back(clock.now);
            ticks.fetch_add(1);
        },
        clock);
    simulation.Start();
    simulation.Start(); // a second start does nothing
    constexpr int kTicks = 201;
    ASSERT_TRUE(PollUntil([&] { return ticks.load() >= kTicks; }));
    simulation.Stop();

    // The first tick waits for the start-up delay of 50 ms.
    EXPECT_GE(tickTimes[0] - 1'000'000'000, 50 * kNsPerMs);
    // Each tick starts 5 ms after the previous one, give or take the clock reads:
    // 200 ticks a second.
    for (size_t i = 1; i < kTicks; ++i) {
        const int64_t period = tickTimes[i] - tickTimes[i - 1];
        EXPECT_GE(period, 5000 * kNsPerMicro) << i;
        EXPECT_LE(period, 5010 * kNsPerMicro) << i;
    }
    EXPECT_NEAR(static_cast<double>(tickTimes[kTicks - 1] - tickTimes[0]), 1e9, 2e6);
}

TEST_F(FakeTimeTest, ATickThatThrowsIsLoggedAndTickingGoesOn)
{
    test::LogCapture log;
    std::mutex mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(
        &mutex,
        [&] {
            ticks.fetch_add(1);
            throw std::runtime_error("boom");
        },
        clock);
    simulation.Start();
    ASSERT_TRUE(PollUntil([&] { return ticks.load() > 10; }));
    simulation.Stop();
    EXPECT_TRUE(log.Contains("[E] Simulation error occurred: boom"));
    EXPECT_TRUE(mutex.try_lock()) << "the mutex is released after a failed tick";
    mutex.unlock();
}

// The tick runs with the simulation mutex held: while another thread holds it,
// no tick starts.
TEST_F(FakeTimeTest, NoTickRunsWhileTheMutexIsHeldElsewhere)
{
    std::mutex mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(
        &mutex, [&] { ticks.fetch_add(1); }, clock);
    simulation.Start();
    ASSERT_TRUE(PollUntil([&] { return ticks.load() > 0; }));
    {
        std::lock_guard held(mutex);
        const int before = ticks.load();
        // Unlocked, the thread would tick thousands of times meanwhile.
        EXPECT_FALSE(PollUntil([&] { return ticks.load() > before + 1; }, 300ms))
            << "a tick ran while the mutex was held";
    }
    const int released = ticks.load();
    EXPECT_TRUE(PollUntil([&] { return ticks.load() > released + 10; }));
    simulation.Stop();
}

TEST_F(FakeTimeTest, ClockThreadAdvancesTheGameClockWithItsTime)
{
    clock.stepPerRead = 0;
    SetGameClockSource(&clock);
    ResetGameClockState();
    ResetGameClock();
    const int64_t start = clock.now;
    ClockThread thread(clock);
    thread.Start();
    ASSERT_TRUE(PollUntil([] { return gGameClockMs.load() >= kGameClockResetMs + 200; }));
    thread.Stop();

    // A tick every 100 us of the clock, and the game clock follows that time.
    for (double sleep : clock.sleeps) {
        EXPECT_EQ(sleep, 100.0);
    }
    const int64_t elapsedMs = (clock.now - start) / kNsPerMs;
    const int64_t advanced = gGameClockMs.load() - kGameClockResetMs;
    EXPECT_GE(advanced, 200);
    EXPECT_LE(elapsedMs - advanced, 1);
    EXPECT_GE(elapsedMs - advanced, 0);
    SetGameClockSource(nullptr);
    ResetGameClockState();
}

// The one check on real time: the threads run on the system clock and stop
// promptly. A loaded machine slows the ticks (they are not made up) but
// cannot make them or the game clock outrun the time the test saw pass.
TEST(TimingThreads, ThreadsRunOnRealTimeAndStopPromptly)
{
    ResetGameClockState();
    const auto started = std::chrono::steady_clock::now();
    ResetGameClock();
    std::mutex mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(&mutex, [&] { ticks.fetch_add(1); });
    ClockThread clockThread;
    simulation.Start();
    clockThread.Start();
    const auto advanced = [] {
        return gGameClockMs.load() - kGameClockResetMs;
    };
    // About 60 ticks and 300 ms at full speed.
    EXPECT_TRUE(PollUntil([&] { return ticks.load() > 20 && advanced() >= 300; }));
    const auto stopStart = std::chrono::steady_clock::now();
    simulation.Stop();
    clockThread.Stop();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_LT(stopped - stopStart, 1s);
    // A tick at most every 5 ms, and the game clock no faster than real time.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(stopped - started);
    EXPECT_LE(ticks.load(), elapsed.count() / kSimPeriodMicros + 1);
    EXPECT_LE(advanced(), std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    ResetGameClockState();
}

} // namespace
} // namespace cvn
