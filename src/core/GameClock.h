#pragma once
// The game's clocks, standing in for the arcade machine's millisecond timer
// interrupt: a millisecond clock advanced by the clock thread, the simulation's
// 10-microsecond time base, and the mean frame duration that animations scale by.
// The clock starts at 65536 after a reset, as the arcade's did.

#include "core/ThreadClock.h"

#include <atomic>
#include <cstdint>

namespace cvn {

// Whole milliseconds; 65536 after a reset.
// Written by: the clock thread (TickGameClock) and the clock's reset.
extern std::atomic<int64_t> gGameClockMs;
// 65536 plus the milliseconds since the reset, with fraction.
// Written by: the clock thread (TickGameClock) and the clock's reset.
extern std::atomic<double> gClockNowMs;
// Mean of the last 500 frame durations in ms, each capped at 1000/30.
// Written by: the clock thread (TickGameClock).
extern std::atomic<double> gSmoothedFrameMs;
// Main-thread game updates; the clock thread watches it for new frames.
// Written by: the game's frame update (Game).
extern std::atomic<uint64_t> gFrameCounter;

inline constexpr std::int32_t kMsPerSecond = 1000;
inline constexpr int64_t kGameClockResetMs = 65536;
inline constexpr double kMaxFrameMs = 1000.0 / 30.0;
inline constexpr size_t kFrameTimeWindow = 500;

// Where the clocks read the time; the system clock unless a test installs one.
void SetGameClockSource(ThreadClock* clock);

// Steady-clock nanoseconds since the first call (which returns 0).
int64_t GameTimeNanos();
// The simulation's time base: offset + GameTimeNanos / 10000.
int64_t SimTimeTicks();
void SetSimTimeOffset(int64_t offset);

// Offset 0, then ResetGameTimers.
void ResetGameClock();
void ResetGameTimers();
// One clock-thread tick: advances the millisecond clock, records a frame
// duration when the main thread finished a game update since the last tick,
// and feeds the steering-force output word to AddWheelImpact.
void TickGameClock();
double GetSmoothedFrameTime();

// The arcade's interrupt-level call: returns 0 and does nothing.
int SetInterruptLevel(int level);

// Back to the state at program start (for tests).
void ResetGameClockState();

} // namespace cvn
