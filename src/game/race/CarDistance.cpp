/*
 * Measures a point's squared distance from a car's shown position, after turning that position
 * back into simulation axes.
 */
#include "game/race/CarDistance.h"

#include "game/race/RaceState.h"
#include "game/race/RenderAxes.h"

#include <limits>

namespace cvn {

float CarDistanceSquared(std::int32_t slot, const Vec3& p)
{
    if (slot < 0 || slot >= kCarViews) {
        return std::numeric_limits<float>::infinity();
    }
    const Vec3 d = RenderToSim(gCarView[slot].position) - p;
    return Dot(d, d);
}

} // namespace cvn
