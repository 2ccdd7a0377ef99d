#pragma once
// Where a world point lands on the screen of a view.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

// Screen coordinates of a world point seen by the camera; depths below 3 are
// taken as 3. cameraPoint (optional) receives the camera-space point.
void ProjectToScreen(std::int32_t view, const Vec3& point, const float* cameraMatrix,
                     Vec3* cameraPoint, std::int16_t screen[2]);
// The front end's name for it.
void WorldToScreen(std::int32_t view, const float point[3], const float camera[16],
                   float cameraPointOut[3], std::int16_t screenOut[2]);

} // namespace cvn
