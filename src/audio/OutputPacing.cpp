/*
 * Paces the output thread one block at a time. It sleeps for the current share of the block
 * period, then either lowers the share if the period is already over or busy-waits out the rest
 * and raises it. The caller passes each returned share into the next call.
 */
#include "audio/OutputPacing.h"

#include "audio/AudioFormat.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr double kLatePenalty = 0.2;
constexpr double kEarlyReward = 0.01;
constexpr double kMaxShare = 0.99;
constexpr double kNanosPerMicro = 1000.0;

bool PeriodPassed(ThreadClock& clock, int64_t startNs)
{
    return static_cast<double>(clock.NowNs() - startNs) >= kBlockPeriodNs;
}

} // namespace

double PaceOutputBlock(ThreadClock& clock, int64_t blockStartNs, double share)
{
    // Converts the share of the period from nanoseconds to microseconds: a share of 0.1 of about
    // 2,902,494 ns sleeps about 290 µs.
    clock.Sleep(Microseconds(share * kBlockPeriodNs / kNanosPerMicro));
    if (PeriodPassed(clock, blockStartNs)) {
        share -= kLatePenalty;
    } else {
        // Busy-waits so the block ends exactly one period after blockStartNs.
        while (!PeriodPassed(clock, blockStartNs)) {
        }
        share += kEarlyReward;
    }
    // A share of 0.1 that comes in late drops to -0.1 and is clamped to 0, so the next block only
    // spins.
    return std::clamp(share, 0.0, kMaxShare);
}

} // namespace cvn
