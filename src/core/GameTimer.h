#pragma once
// The game's one countdown, on the low 32 bits of the millisecond game clock.
// Every screen, the race time and the blink patterns use it. All arithmetic is
// 32-bit two's complement, so the differences stay right across a wrap.

#include <cstdint>

namespace cvn {

// The bit of the remaining time that blinks a running-out timer.
inline constexpr std::uint32_t kTimerBlinkBit = 0x100;

// Written by many: the timer functions below, and time added straight to it by
// the race's checkpoints and bonus items (Checkpoints, WorldItemBehaviours), the
// link's finish cut (LinkRaceStart) and the HUD's countdown (HudReadouts).
extern std::int32_t gTimerDuration;
// Low 32 bits of gGameClockMs when the timer was (re)started.
// Written by: the timer functions below.
extern std::int32_t gTimerStart;

// The low 32 bits of the game clock.
[[nodiscard]] std::int32_t GameClockLow();
// Milliseconds from a GameClockLow() stamp to now, across a wrap.
[[nodiscard]] std::int32_t GameClockSince(std::int32_t then);

void SetTimer(std::int32_t ms);
void RestartTimer();
// Duration + start - clock; zero or negative once expired.
[[nodiscard]] std::int32_t GetTimerRemaining();
[[nodiscard]] bool IsTimerExpired();
[[nodiscard]] std::int32_t GetTimerDuration();
[[nodiscard]] std::int32_t GetTimerStart();
// Clock - start.
[[nodiscard]] std::int32_t GetTimerElapsed();
// Restarts with ms plus what remained, less one second.
void ExtendTimer(std::int32_t ms);

// Both words 0 (for tests and the game reset).
void ResetGameTimer();

} // namespace cvn
