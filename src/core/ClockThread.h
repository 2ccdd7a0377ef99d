#pragma once
// Advances the game clock about every 100 microseconds. The clock follows
// elapsed real time, so the platform's sleep granularity only sets how finely
// it steps.

#include "core/StoppableThread.h"
#include "core/ThreadClock.h"

#include <cstdint>

namespace cvn {

class ClockThread
{
public:
    explicit ClockThread(ThreadClock& clock = SystemThreadClock());

    // Does nothing when running.
    void Start() { thread_.Start(); }
    // Does nothing when not running.
    void Stop() { thread_.Stop(); }
    bool IsRunning() const { return thread_.IsRunning(); }

private:
    void ThreadLoop(std::stop_token stop);

    static constexpr uint64_t kPeriodMicros = 100;

    ThreadClock& clock_;
    // Last: it stops before the members its loop reads go.
    StoppableThread thread_{[this](std::stop_token stop) { ThreadLoop(stop); }, "cvn-clock"};
};

} // namespace cvn
