/*
 * Projects a world point onto a view's screen: the point is taken relative to the camera matrix's
 * position row and passed through TransformVector with that matrix. Its depth is then floored, the
 * point is divided by depth, scaled by the view's scales about the screen centre and clamped into
 * 16-bit coordinates.
 */
#include "scene/ViewProjection.h"

#include "core/GameMatrix.h"
#include "scene/Views.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvn {

namespace {

constexpr float kNearestProjectedDepth = 3.0f;

std::int16_t ToScreen(float value)
{
    // NaN would pass std::clamp unchanged, so it is caught first; other values clamp, e.g. 40000.0
    // becomes 32767.
    if (std::isnan(value)) {
        return 0;
    }
    constexpr float lo = std::numeric_limits<std::int16_t>::min();
    constexpr float hi = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(value, lo, hi));
}

} // namespace

void ProjectToScreen(std::int32_t view, const Vec3& point, const float* cameraMatrix,
                     Vec3* cameraPoint, std::int16_t screen[2])
{
    const ViewRecord& v = gViewRecords.at(static_cast<std::size_t>(view));
    const Vec3 d = point - Vec3{cameraMatrix[12], cameraMatrix[13], cameraMatrix[14]};
    Vec3 q{};
    TransformVector(d, q, cameraMatrix);
    // The floor keeps the divide finite; a point at or behind the camera projects as if 3 units
    // ahead.
    q.z = std::max(q.z, kNearestProjectedDepth);
    screen[0] = ToScreen(q.x / q.z * v.scale_h + v.half_width);
    screen[1] = ToScreen(v.half_height - q.y / q.z * v.scale_v);
    if (cameraPoint != nullptr) {
        *cameraPoint = q;
    }
}

void WorldToScreen(std::int32_t view, const float point[3], const float camera[16],
                   float cameraPointOut[3], std::int16_t screenOut[2])
{
    Vec3 q{};
    ProjectToScreen(view, {point[0], point[1], point[2]}, camera, &q, screenOut);
    if (cameraPointOut != nullptr) {
        cameraPointOut[0] = q.x;
        cameraPointOut[1] = q.y;
        cameraPointOut[2] = q.z;
    }
}

} // namespace cvn
