#pragma once
// The steering-force model's state: the force output word the steering code
// writes and the leaky accumulator of impacts the clock thread feeds from it.
// No force reaches any device.
//
// Threads: the race writes gWheelForceOutput on the main and simulation
// threads; the clock thread reads it once per tick and alone feeds the
// accumulator, which game start-up resets before that thread starts.

#include <atomic>
#include <cstdint>

namespace cvn {

inline constexpr std::int16_t kWheelForceLimit = 127;
// The accumulator loses 1/kWheelImpactLeak of itself before each impact.
inline constexpr std::int32_t kWheelImpactLeak = 16384;

extern std::atomic<std::int16_t> gWheelForceOutput;

// One clock tick's impact: force clamped to -127..127; its magnitude goes into
// the accumulator (after the leak).
void AddWheelImpact(std::int16_t force);
// The accumulated impacts.
[[nodiscard]] std::int32_t WheelImpactLevel();
// Force output 0 and the accumulator empty.
void ResetWheelForce();

} // namespace cvn
