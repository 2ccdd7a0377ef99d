#pragma once
// Runs one simulation tick every 5 ms while holding the simulation mutex.

#include "core/ThreadClock.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace cvn {

// The Application's simulation mutex, published for the game's main-thread
// update, which holds it for the whole update.
extern std::mutex* gSimulationMutex;

class SimulationThread
{
public:
    using TickFunction = std::function<void()>;

    // tick is the race simulation's step; it runs with the mutex held.
    SimulationThread(std::mutex* mutex, TickFunction tick,
                     ThreadClock& clock = SystemThreadClock());
    ~SimulationThread();
    SimulationThread(const SimulationThread&) = delete;
    SimulationThread& operator=(const SimulationThread&) = delete;

    // Does nothing when running.
    void Start();
    // Finishes the current tick and pacing, then joins; nothing when not running.
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_relaxed); }

private:
    void ThreadLoop();

    std::mutex* mutex_;
    TickFunction tick_;
    ThreadClock& clock_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace cvn
