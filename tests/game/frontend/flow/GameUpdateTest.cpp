// The game's per-frame update and the simulation mutex: the update holds the
// mutex, so nothing of it happens while the simulation thread ticks.
#include "game/frontend/flow/Game.h"

#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameShared.h"
#include "core/SimulationThread.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The update asks nothing of its host.
class UnusedHost final : public GameHost
{
public:
    Config& GetConfig() override { throw std::logic_error("the update reads no settings"); }
    void StartClockThread() override { throw std::logic_error("the update starts no thread"); }
};

TEST(GameUpdate, WaitsForTheSimulationMutex)
{
    std::mutex mutex;
    gSimulationMutex = &mutex;
    gFrameCounter = 0;
    UnusedHost host;
    std::thread mainThread;
    {
        // The simulation thread's tick holds the mutex.
        std::lock_guard tick(mutex);
        mainThread = std::thread([&] { UpdateGame(host); });
        // Unlocked, the update would have counted its frame long before.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(gFrameCounter.load(), 0u) << "the update ran while the tick held the mutex";
    }
    mainThread.join();
    EXPECT_EQ(gFrameCounter.load(), 1u);
    EXPECT_TRUE(mutex.try_lock()) << "the update releases the mutex";
    mutex.unlock();
    gSimulationMutex = nullptr;
    gFrameCounter = 0;
}

TEST(GameUpdate, AnInvalidModeLeavesTheMutexFreeForTheSimulation)
{
    std::mutex mutex;
    gSimulationMutex = &mutex;
    std::atomic<int> ticks{0};
    SimulationThread simulation(&mutex, [&] { ++ticks; });
    simulation.Start();
    UnusedHost host;
    gSoundStarted = 1;
    gGameMode = 11;
    EXPECT_THROW(UpdateGame(host), std::runtime_error);
    // The simulation goes on ticking: the update's lock was released.
    const int before = ticks.load();
    EXPECT_TRUE(test::PollUntil([&] { return ticks.load() >= before + 5; }));
    simulation.Stop();
    EXPECT_FALSE(simulation.IsRunning());
    SetGameMode(kModeAttract);
    gSimulationMutex = nullptr;
    ResetGameFlowState();
}

} // namespace
} // namespace cvn
