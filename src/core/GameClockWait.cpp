/*
 * Waits for the millisecond game clock to reach a target, either through an installed test wait or
 * by yielding until the clock thread gets there or 200 ms of steady time pass.
 */
#include "core/GameClockWait.h"

#include "core/GameClock.h"

#include <chrono>
#include <thread>

namespace cvn {
namespace {

GameClockWait gWait = nullptr;

bool Reached(std::int64_t untilMs)
{
    return gGameClockMs.load(std::memory_order_relaxed) >= untilMs;
}

} // namespace

void SetGameClockWait(GameClockWait wait)
{
    gWait = wait;
}

bool WaitGameClock(std::int64_t untilMs)
{
    // Success is still judged by reading the clock, not by the hook.
    if (gWait != nullptr) {
        gWait(untilMs);
        return Reached(untilMs);
    }
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGameClockWaitLimitMs);
    while (!Reached(untilMs)) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

} // namespace cvn
