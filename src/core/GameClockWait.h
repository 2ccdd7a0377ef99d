#pragma once
// Waits on the game's millisecond clock: the front end spaces sound commands
// 10 ms apart and the sound reset gives the audio side 100 ms. The clock
// thread advances the clock; should it have stopped, the wait gives up after
// 200 ms of steady time, so a frame that holds the simulation mutex never hangs.
// Tests replace the wait with one that advances their own clock.

#include <cstdint>

namespace cvn {

inline constexpr std::int64_t kGameClockWaitLimitMs = 200;

// Replaces the wait; null restores the busy wait on the clock thread.
using GameClockWait = void (*)(std::int64_t untilMs);
void SetGameClockWait(GameClockWait wait);

// Until gGameClockMs reaches untilMs; false when it gave up first.
bool WaitGameClock(std::int64_t untilMs);

} // namespace cvn
