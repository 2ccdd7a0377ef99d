#pragma once
// Time as the timing threads and the game clock see it: the steady clock and
// the thread sleep, replaceable so that tests run the arithmetic without real time.

#include <chrono>
#include <cstdint>

namespace cvn {

using Microseconds = std::chrono::duration<double, std::micro>;

class ThreadClock
{
public:
    virtual ~ThreadClock() = default;
    // Steady-clock time in nanoseconds.
    virtual int64_t NowNs() = 0;
    virtual void Sleep(Microseconds duration) = 0;
};

// The steady clock and std::this_thread::sleep_for.
ThreadClock& SystemThreadClock();

} // namespace cvn
