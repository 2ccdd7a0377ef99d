#pragma once
// Distances from the cars as the screen shows them.

#include <cstdint>

namespace cvn {

// Squared distance from a car's published position (its view record) to a
// point, both in render axes, as the world items keep the fog zones' centres;
// infinity for a slot outside the views. The scene's zone fog calls it.
[[nodiscard]] float CarDistanceSquared(std::int16_t slot, const float point[3]);

} // namespace cvn
