/*
 * Implements the single countdown as a duration and a start stamp taken from the low 32 bits of
 * the game clock. Every read subtracts in uint32 and converts back to int32, so a wrap of the
 * clock's low word leaves the differences right.
 */
#include "core/GameTimer.h"

#include "core/GameClock.h"

namespace cvn {
namespace {

constexpr std::uint32_t kExtendLossMs = 1000;

std::int32_t Wrap(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t gTimerDuration = 0;
std::int32_t gTimerStart = 0;

std::int32_t GameClockLow()
{
    return Wrap(static_cast<std::uint32_t>(gGameClockMs.load(std::memory_order_relaxed)));
}

std::int32_t GameClockSince(std::int32_t then)
{
    return Wrap(static_cast<std::uint32_t>(GameClockLow()) - static_cast<std::uint32_t>(then));
}

void SetTimer(std::int32_t ms)
{
    gTimerDuration = ms;
    RestartTimer();
}

void RestartTimer()
{
    gTimerStart = GameClockLow();
}

// Example: duration 3000, start 65536 and clock 67536 leave 1000.
std::int32_t GetTimerRemaining()
{
    return Wrap(static_cast<std::uint32_t>(gTimerDuration) +
                static_cast<std::uint32_t>(gTimerStart) -
                static_cast<std::uint32_t>(GameClockLow()));
}

bool IsTimerExpired()
{
    return GetTimerRemaining() <= 0;
}

std::int32_t GetTimerDuration()
{
    return gTimerDuration;
}

std::int32_t GetTimerStart()
{
    return gTimerStart;
}

std::int32_t GetTimerElapsed()
{
    return Wrap(static_cast<std::uint32_t>(GameClockLow()) -
                static_cast<std::uint32_t>(gTimerStart));
}

void ExtendTimer(std::int32_t ms)
{
    // The remainder is read before SetTimer replaces the start. Extending by 10000 with 2000 left
    // gives 11000; with -500 left, already expired, it gives 8500.
    const std::int32_t remaining = GetTimerRemaining();
    SetTimer(ms);
    gTimerStart = Wrap(static_cast<std::uint32_t>(gTimerStart) +
                       static_cast<std::uint32_t>(remaining) - kExtendLossMs);
}

void ResetGameTimer()
{
    gTimerDuration = 0;
    gTimerStart = 0;
}

} // namespace cvn
