#pragma once
// The scene's one light: a unit direction, either fixed in the world or
// turned with the camera each frame. Main thread only.

#include "scene/Views.h"

#include <array>
#include <cstdint>

namespace cvn {

struct SceneLight
{
    std::array<float, 3> direction;
    std::int32_t fixed;
    // What the scene uniform block receives.
    std::array<float, 3> vector;
};

extern SceneLight gSceneLight;

// Stores the direction normalised (a zero direction stays zero).
void SetLightDirection(const std::array<float, 3>& direction, std::int32_t fixed);
// Fixed: the direction itself; otherwise the direction in the camera's axes.
void UpdateLightVector(const ScreenCameraRecord& camera);

} // namespace cvn
