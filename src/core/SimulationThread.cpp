#include "core/SimulationThread.h"

#include "core/SimulationPacing.h"

#include <spdlog/spdlog.h>

namespace cvn {

std::mutex* gSimulationMutex = nullptr;

namespace {

constexpr double kStartDelayMicros = 50000.0;

} // namespace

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
            std::lock_guard lock(*mutex_);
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
