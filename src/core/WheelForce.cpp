#include "core/WheelForce.h"

#include <algorithm>
#include <cstdlib>

namespace cvn {
namespace {

std::atomic<std::int32_t> gImpactLevel{0};

} // namespace

std::atomic<std::int16_t> gWheelForceOutput{0};

void AddWheelImpact(std::int16_t force)
{
    const auto clamped = std::clamp<std::int16_t>(force, -kWheelForceLimit, kWheelForceLimit);
    const std::int32_t level = gImpactLevel.load(std::memory_order_relaxed);
    // The clamped force itself would go to the wheel's motor, which no device here has.
    gImpactLevel.store(level - level / kWheelImpactLeak + std::abs(clamped),
                       std::memory_order_relaxed);
}

std::int32_t WheelImpactLevel()
{
    return gImpactLevel.load(std::memory_order_relaxed);
}

void ResetWheelForce()
{
    gWheelForceOutput.store(0, std::memory_order_relaxed);
    gImpactLevel.store(0, std::memory_order_relaxed);
}

} // namespace cvn
