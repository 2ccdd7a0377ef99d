#include "core/ClockThread.h"

#include "core/GameClock.h"

namespace cvn {

ClockThread::ClockThread(ThreadClock& clock) : clock_(clock) {}

ClockThread::~ClockThread()
{
    Stop();
}

void ClockThread::Start()
{
    if (running_.exchange(true)) {
        return;
    }
    thread_ = std::thread(&ClockThread::ThreadLoop, this);
}

void ClockThread::Stop()
{
    running_.store(false);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ClockThread::ThreadLoop()
{
    const Microseconds period(static_cast<double>(kPeriodMicros));
    clock_.Sleep(period);
    while (running_.load(std::memory_order_relaxed)) {
        const int old = SetInterruptLevel(0);
        TickGameClock();
        SetInterruptLevel(old);
        clock_.Sleep(period);
    }
}

} // namespace cvn
