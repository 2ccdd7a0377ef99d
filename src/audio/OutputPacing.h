#pragma once
// The output thread's rhythm of one block every 64/22050 s. It sleeps for a
// share x of the period and spins for the rest: a block that comes late cuts
// the share by 0.2, an early one raises it by 0.01, between 0 and 0.99.

#include "core/ThreadClock.h"

#include <cstdint>

namespace cvn {

inline constexpr double kInitialOutputSleepShare = 0.1;

// Waits until a block period has passed since blockStartNs and returns the
// sleep share for the next block.
[[nodiscard]] double PaceOutputBlock(ThreadClock& clock, int64_t blockStartNs, double share);

} // namespace cvn
