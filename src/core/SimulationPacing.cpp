/*
 * Computes the wait after each simulation tick and carries it out by sleeping for a fraction of it
 * and spinning for the rest. The fraction is adjusted from how the sleep went and kept between 0
 * and 0.99.
 */
#include "core/SimulationPacing.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr int64_t kLongTickNs = 4501000;
constexpr int64_t kLongTickWaitMicros = 500;
constexpr int64_t kNanosPerMicro = 1000;
constexpr float kOversleepPenalty = 0.4f;
constexpr float kOnTimeReward = 0.01f;
constexpr float kMaxSleepFraction = 0.99f;

// Microseconds since start, measured as a 32-bit float.
float MicrosSince(ThreadClock& clock, int64_t startNs)
{
    return static_cast<float>(clock.NowNs() - startNs) / 1e9f * 1e6f;
}

} // namespace

int64_t SimWaitMicros(int64_t tickNs)
{
    // A 1.2 ms tick (1200000 ns) leaves 5000 - 1200 = 3800 us to wait. A 6 ms tick waits only 500
    // us.
    return tickNs < kLongTickNs ? kSimPeriodMicros - tickNs / kNanosPerMicro : kLongTickWaitMicros;
}

float PaceSimulation(ThreadClock& clock, int64_t tickEndNs, int64_t waitMicros, float fraction)
{
    const auto wait = static_cast<float>(waitMicros);
    clock.Sleep(Microseconds(static_cast<double>(wait * fraction)));
    if (MicrosSince(clock, tickEndNs) >= wait) {
        fraction -= kOversleepPenalty;
    } else {
        while (MicrosSince(clock, tickEndNs) < wait) {
        }
        fraction += kOnTimeReward;
    }
    return std::clamp(fraction, 0.0f, kMaxSleepFraction);
}

} // namespace cvn
