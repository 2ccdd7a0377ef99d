/*
 * Multiplies x by the clock thread's mean frame time over a 30 Hz frame, n times: a 50 ms mean
 * with n = 2 gives 1.5 x 1.5 = 2.25 x.
 */
#include "core/FrameTimeScale.h"

#include "core/GameClock.h"

namespace cvn {
namespace {

constexpr double kFrameMsAt30Hz = 100.0 / 3.0;

} // namespace

double ScaleByFrameTime(double x, unsigned n)
{
    const double r = gSmoothedFrameMs.load(std::memory_order_relaxed) / kFrameMsAt30Hz;
    for (unsigned i = 0; i < n; ++i) {
        x *= r;
    }
    return x;
}

float ScaleByFrameTimeF(float x, unsigned n)
{
    return static_cast<float>(ScaleByFrameTime(static_cast<double>(x), n));
}

} // namespace cvn
