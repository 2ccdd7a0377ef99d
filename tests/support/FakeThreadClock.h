#pragma once
// A clock that only moves when told: each NowNs call can advance it by a step
// (so spin loops end), and each Sleep advances it by the requested time plus a
// chosen oversleep.

#include "core/ThreadClock.h"

#include <vector>

namespace cvn::test {

class FakeThreadClock final : public ThreadClock
{
public:
    int64_t NowNs() override
    {
        ++nowCalls;
        const int64_t t = now;
        now += stepPerRead;
        return t;
    }
    void Sleep(Microseconds duration) override
    {
        sleeps.push_back(duration.count());
        now += static_cast<int64_t>(duration.count() * 1000.0) + oversleepNs;
    }
    void Advance(int64_t ns) { now += ns; }

    int64_t now = 1'000'000'000;
    int64_t stepPerRead = 0;
    int64_t oversleepNs = 0;
    int nowCalls = 0;
    std::vector<double> sleeps;
};

} // namespace cvn::test
