#include "core/ThreadClock.h"

#include <thread>

namespace cvn {
namespace {

class SystemClock final : public ThreadClock
{
public:
    int64_t NowNs() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Sleep(Microseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

ThreadClock& SystemThreadClock()
{
    // Never destroyed: a timing thread may still read it while the process exits
    // without unwinding (for instance when the X server goes away).
    static SystemClock* clock = new SystemClock;
    return *clock;
}

} // namespace cvn
