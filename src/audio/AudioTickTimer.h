#pragma once
// The audio engine's 4 ms tick: a thread polls the clock every millisecond
// and calls the tick callback once for each new tick number it sees. Ticks
// that pass between two polls are not made up. Pause stops the callbacks;
// Resume starts the count again from 0.

#include "core/StoppableThread.h"
#include "core/ThreadClock.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace cvn {

class AudioTickTimer
{
public:
    using TickCallback = std::function<void(int64_t tick)>;
    static constexpr int64_t kTickNs = 4000000;
    static constexpr double kPollMicros = 1000.0;

    explicit AudioTickTimer(ThreadClock& clock = SystemThreadClock()) : clock_(clock) {}

    // Takes the time base and starts the thread; nothing when running.
    void Start(TickCallback callback);
    // Nothing when not running.
    void Stop() { thread_.Stop(); }
    void Pause();
    // A new time base: the next tick number is 0.
    void Resume();
    // The tick number of the last poll.
    int64_t CurrentTick() const { return currentTick_.load(std::memory_order_relaxed); }

    // One poll of the tick thread: calls callback when the tick number
    // changed. Public so that tests can step it on a fake clock.
    void Poll(const TickCallback& callback);

private:
    void ThreadLoop(std::stop_token stop);

    ThreadClock& clock_;
    TickCallback callback_;
    std::atomic<bool> paused_{false};
    std::atomic<int64_t> timeBase_{0};
    std::atomic<int64_t> currentTick_{0};
    // Tick thread only.
    int64_t lastTick_ = -1;
    // Last: it stops before the members its loop reads go.
    StoppableThread thread_{[this](std::stop_token stop) {
        ThreadLoop(stop);
    }};
};

} // namespace cvn
