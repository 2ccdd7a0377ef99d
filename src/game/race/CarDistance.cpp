#include "game/race/CarDistance.h"

#include "game/race/RaceState.h"

#include <limits>

namespace cvn {

float CarDistanceSquared(std::int32_t slot, const Vec3& p)
{
    if (slot < 0 || slot >= kCarViews) {
        return std::numeric_limits<float>::infinity();
    }
    const Vec3& render = gCarView[slot].position;
    const Vec3 d = Vec3{render.z, render.x, -render.y} - p;
    return Dot(d, d);
}

} // namespace cvn
