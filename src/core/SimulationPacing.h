#pragma once
// The simulation thread's 5 ms rhythm. The operating system's sleep is too
// coarse for 200 ticks a second, so each wait sleeps for an adaptive fraction
// and spins for the rest: an oversleep cuts the fraction sharply, every
// on-time wait raises it slowly.

#include "core/ThreadClock.h"

#include <cstdint>

namespace cvn {

inline constexpr int64_t kSimPeriodMicros = 5000;
inline constexpr float kInitialSleepFraction = 0.1f;

// The wait after a tick of tickNs nanoseconds: the rest of the 5 ms period, or
// 500 us after a tick longer than 4.501 ms.
int64_t SimWaitMicros(int64_t tickNs);

// Waits until waitMicros have passed since tickEndNs (sleeping, then spinning)
// and returns the sleep fraction for the next wait.
float PaceSimulation(ThreadClock& clock, int64_t tickEndNs, int64_t waitMicros, float fraction);

} // namespace cvn
