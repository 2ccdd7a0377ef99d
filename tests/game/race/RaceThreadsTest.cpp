// The race on its two threads: the real 5 ms simulation thread steps the
// local car and seven drones while the main thread runs the race frame under
// the simulation mutex at 60 Hz. Run under ThreadSanitizer it must finish
// without a report or a deadlock, with every car stepped through the run.

#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "game/race/RaceFrame.h"
#include "game/race/SimTick.h"
#include "game/race/records/RaceState.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace cvn {
namespace {

constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr auto kRunTime = std::chrono::seconds(5);
// A busy machine ticks less often than every 5 ms: the run goes on past
// kRunTime until every car has had its four seconds, up to kPatience.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kMinFrames = 150;
constexpr float kMinSimSeconds = 4.0f;

class RaceThreadsTest : public test::RaceTest
{
};

TEST_F(RaceThreadsTest, TheFrameAndTheTickShareTheCarsUnderTheMutex)
{
    ResetGameClock();
    LoadRoad(fixtures::TrackBuilder().FlatSquare());
    test::StartRace(7);
    // The race timer starts with the run, so no car is sent back as stuck.
    RestartTimer();
    float timeBefore[kCarSlots];
    for (int k = 0; k < kCarSlots; ++k) {
        timeBefore[k] = gCarState[k].sim_time;
    }

    std::mutex mutex;
    SimulationThread simulation(&mutex, [] { SimTick(); });
    simulation.Start();
    // Under the mutex: whether every car has been stepped long enough.
    const auto everyCarStepped = [&] {
        for (int k = 0; k < kCarSlots; ++k) {
            if (gCarState[k].sim_time - timeBefore[k] <= kMinSimSeconds) {
                return false;
            }
        }
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int frames = 0;
    bool stepped = false;
    for (auto elapsed = std::chrono::steady_clock::duration::zero();
         elapsed < kRunTime || ((frames <= kMinFrames || !stepped) && elapsed < kPatience);
         elapsed = std::chrono::steady_clock::now() - start) {
        next += kFramePeriod;
        std::this_thread::sleep_until(next);
        const auto clockMs = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        gGameClockMs.store(kGameClockResetMs + clockMs.count());
        SimulationLock lock(mutex);
        UpdateRaceCars();
        stepped = everyCarStepped();
        ++frames;
    }
    simulation.Stop();

    EXPECT_GT(frames, kMinFrames);
    for (int k = 0; k < kCarSlots; ++k) {
        EXPECT_GT(gCarState[k].sim_time - timeBefore[k], kMinSimSeconds) << "slot " << k;
    }
}

} // namespace
} // namespace cvn
