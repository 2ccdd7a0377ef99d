#pragma once
// Advances the game clock about every 100 microseconds. The clock follows
// elapsed real time, so the platform's sleep granularity only sets how finely
// it steps.

#include "core/ThreadClock.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace cvn {

class ClockThread
{
public:
    explicit ClockThread(ThreadClock& clock = SystemThreadClock());
    ~ClockThread();
    ClockThread(const ClockThread&) = delete;
    ClockThread& operator=(const ClockThread&) = delete;

    // Does nothing when running.
    void Start();
    // Does nothing when not running.
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_relaxed); }

private:
    void ThreadLoop();

    static constexpr uint64_t kPeriodMicros = 100;

    ThreadClock& clock_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace cvn
