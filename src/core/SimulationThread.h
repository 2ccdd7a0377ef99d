#pragma once
// Runs one simulation tick every 5 ms while holding the simulation mutex.

#include "core/StoppableThread.h"
#include "core/ThreadClock.h"

#include <functional>
#include <mutex>

namespace cvn {

// The Application's simulation mutex, published for the game's main-thread
// update, which holds it for the whole update.
// Written by: the simulation thread's owner (SimulationThread's start and stop).
extern std::mutex* gSimulationMutex;

// Holds a simulation mutex and marks the calling thread as its holder, so
// game code can check that it runs under the mutex.
class SimulationLock
{
public:
    explicit SimulationLock(std::mutex& mutex);
    ~SimulationLock();
    SimulationLock(const SimulationLock&) = delete;
    SimulationLock& operator=(const SimulationLock&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// Whether this thread holds a simulation mutex through a SimulationLock.
[[nodiscard]] bool SimulationMutexHeldHere();
// Debug builds: stops the program when a simulation mutex exists and this
// thread does not hold it (code that both threads run must hold it).
void AssertSimulationMutexHeld();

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
    void Start() { thread_.Start(); }
    // Finishes the current tick and pacing, then joins; nothing when not running.
    void Stop() { thread_.Stop(); }
    bool IsRunning() const { return thread_.IsRunning(); }

private:
    void ThreadLoop(std::stop_token stop);

    std::mutex* mutex_;
    TickFunction tick_;
    ThreadClock& clock_;
    // Last: it stops before the members its loop reads go.
    StoppableThread thread_{[this](std::stop_token stop) { ThreadLoop(stop); }, "cvn-simulation"};
};

} // namespace cvn
