/*
 * Runs the simulation loop on its own thread: after a 50 ms delay, each pass locks the mutex
 * through SimulationLock, runs the tick and then paces. SimulationLock keeps a per-thread count
 * that the held check reads. The constructor publishes the mutex, and the destructor withdraws it
 * once the thread has stopped.
 */
#include "core/SimulationThread.h"

#include "core/SimulationPacing.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace cvn {

std::mutex* gSimulationMutex = nullptr;

namespace {

constexpr double kStartDelayMicros = 50000.0;

// Thread-local, so a lock held on the simulation thread never counts as held on another thread.
thread_local int tHeldDepth = 0;

} // namespace

SimulationLock::SimulationLock(std::mutex& mutex) : lock_(mutex)
{
    ++tHeldDepth;
}

SimulationLock::~SimulationLock()
{
    --tHeldDepth;
}

bool SimulationMutexHeldHere()
{
    return tHeldDepth > 0;
}

void AssertSimulationMutexHeld()
{
#ifndef NDEBUG
    if (gSimulationMutex != nullptr && !SimulationMutexHeldHere()) {
        spdlog::critical("Game code ran without the simulation mutex");
        std::abort();
    }
#endif
}

SimulationThread::SimulationThread(std::mutex* mutex, TickFunction tick, ThreadClock& clock)
    : mutex_(mutex), tick_(std::move(tick)), clock_(clock)
{
    gSimulationMutex = mutex;
}

SimulationThread::~SimulationThread()
{
    Stop();
    // The game must not lock a mutex that is about to go.
    if (gSimulationMutex == mutex_) {
        gSimulationMutex = nullptr;
    }
}

void SimulationThread::ThreadLoop(std::stop_token stop)
{
    clock_.Sleep(Microseconds(kStartDelayMicros));
    float fraction = kInitialSleepFraction;
    while (!stop.stop_requested()) {
        int64_t tickStart = clock_.NowNs();
        try {
            SimulationLock lock(*mutex_);
            // Taken again once the lock is won, so time spent waiting for the main thread's update
            // is not counted as tick time when the wait is chosen.
            tickStart = clock_.NowNs();
            tick_();
        } catch (const std::exception& e) {
            // A failed tick must not stop the simulation: log it and keep the rhythm.
            spdlog::error("Simulation error occurred: {}", e.what());
        }
        const int64_t tickEnd = clock_.NowNs();
        fraction = PaceSimulation(clock_, tickEnd, SimWaitMicros(tickEnd - tickStart), fraction);
    }
}

} // namespace cvn
