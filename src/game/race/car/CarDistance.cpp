/*
 * Squared distance from a car's view-record position to a point; a slot outside 0..kCarViews-1
 * gives infinity, so any range test against it fails.
 */
#include "game/race/car/CarDistance.h"

#include "game/race/records/RaceState.h"

#include <limits>

namespace cvn {

float CarDistanceSquared(std::int16_t slot, const float point[3])
{
    if (slot < 0 || slot >= kCarViews) {
        return std::numeric_limits<float>::infinity();
    }
    const Vec3 d = gCarView[slot].position - Vec3{point[0], point[1], point[2]};
    return Dot(d, d);
}

} // namespace cvn
