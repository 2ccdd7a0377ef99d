// The timing threads on real time; bounds are loose since CI machines are small.
#include "core/ClockThread.h"
#include "core/GameClock.h"
#include "core/SimulationThread.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace cvn {
namespace {

using namespace std::chrono_literals;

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

TEST(TimingThreads, SimulationTicksAbout200TimesASecond)
{
    std::mutex mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(&mutex, [&] { ticks.fetch_add(1); });
    EXPECT_EQ(gSimulationMutex, &mutex);
    simulation.Start();
    simulation.Start();                 // a second start does nothing
    std::this_thread::sleep_for(100ms); // past the start-up delay
    const int before = ticks.load();
    std::this_thread::sleep_for(1s);
    const int perSecond = ticks.load() - before;
    const auto stopStart = std::chrono::steady_clock::now();
    simulation.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 200ms);
    EXPECT_GT(perSecond, 100);
    EXPECT_LT(perSecond, 230);
}

TEST(TimingThreads, ATickThatThrowsIsLoggedAndTickingGoesOn)
{
    test::LogCapture log;
    std::mutex mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(&mutex, [&] {
        ticks.fetch_add(1);
        throw std::runtime_error("boom");
    });
    simulation.Start();
    std::this_thread::sleep_for(300ms);
    simulation.Stop();
    EXPECT_GT(ticks.load(), 10);
    EXPECT_TRUE(log.Contains("[E] Simulation error occurred: boom"));
    EXPECT_TRUE(mutex.try_lock()) << "the mutex is released after a failed tick";
    mutex.unlock();
}

TEST(TimingThreads, ClockThreadAdvancesTheGameClock)
{
    ResetGameClockState();
    ResetGameClock();
    ClockThread clock;
    clock.Start();
    std::this_thread::sleep_for(200ms);
    clock.Stop();
    const int64_t advanced = gGameClockMs.load() - kGameClockResetMs;
    EXPECT_GE(advanced, 150);
    EXPECT_LT(advanced, 1000);
    ResetGameClockState();
}

} // namespace
} // namespace cvn
