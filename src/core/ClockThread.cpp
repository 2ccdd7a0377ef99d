/*
 * Sleeps one period first, then repeatedly ticks the game clock with the interrupt level forced to
 * 0 and its previous level restored afterwards, until a stop is requested.
 */
#include "core/ClockThread.h"

#include "core/GameClock.h"

namespace cvn {

ClockThread::ClockThread(ThreadClock& clock) : clock_(clock) {}

void ClockThread::ThreadLoop(std::stop_token stop)
{
    const Microseconds period(static_cast<double>(kPeriodMicros));
    clock_.Sleep(period);
    while (!stop.stop_requested()) {
        const int old = SetInterruptLevel(0);
        TickGameClock();
        SetInterruptLevel(old);
        clock_.Sleep(period);
    }
}

} // namespace cvn
