#pragma once
// Distances from the cars as the screen shows them.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

// Squared distance from a car's published position (its view record, turned
// back into simulation axes) to p (simulation axes); infinity for a slot
// outside the views.
float CarDistanceSquared(std::int32_t slot, const Vec3& p);

} // namespace cvn
