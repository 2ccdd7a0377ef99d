/*
 * Drives the 4 ms tick from a worker thread. Start stores the callback and a time base, then the
 * thread sleeps 1 ms and polls in a loop. Each poll turns the time since the base into a tick
 * number and calls back only when that number differs from the last one seen.
 */
#include "audio/AudioTickTimer.h"

namespace cvn {

void AudioTickTimer::Start(TickCallback callback)
{
    if (thread_.IsRunning()) {
        return;
    }
    callback_ = std::move(callback);
    // Stored before the thread starts, so its first poll measures from here.
    timeBase_.store(clock_.NowNs(), std::memory_order_relaxed);
    thread_.Start();
}

void AudioTickTimer::Pause()
{
    paused_.store(true, std::memory_order_relaxed);
}

void AudioTickTimer::Resume()
{
    timeBase_.store(clock_.NowNs(), std::memory_order_relaxed);
    // Release: a poll that sees the timer running again also sees the new base.
    paused_.store(false, std::memory_order_release);
}

void AudioTickTimer::Poll(const TickCallback& callback)
{
    if (paused_.load(std::memory_order_acquire)) {
        return;
    }
    // Integer division: 10,000,000 ns after the base gives tick 2. lastTick_ starts at -1, so the
    // first poll after Start calls back with tick 0.
    const int64_t tick = (clock_.NowNs() - timeBase_.load(std::memory_order_relaxed)) / kTickNs;
    currentTick_.store(tick, std::memory_order_relaxed);
    if (tick != lastTick_) {
        lastTick_ = tick;
        callback(tick);
    }
}

void AudioTickTimer::ThreadLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        clock_.Sleep(Microseconds(kPollMicros));
        Poll(callback_);
    }
}

} // namespace cvn
