/*
 * Keeps the scene's one light: the direction is normalised when set, and the vector the scene
 * block reads is refreshed each frame, either as the direction itself or through the camera
 * matrix.
 */
#include "scene/SceneLight.h"

#include "core/GameMatrix.h"

#include <cmath>

namespace cvn {

SceneLight gSceneLight{};

void SetLightDirection(const std::array<float, 3>& direction, std::int32_t fixed)
{
    const Vec3 d{direction[0], direction[1], direction[2]};
    const float length = std::sqrt(Dot(d, d));
    // (0, 3, 4) becomes (0, 0.6, 0.8); a zero length gives a zero vector instead of a division by
    // zero.
    const Vec3 unit = length > 0.0f ? d * (1.0f / length) : Vec3{};
    gSceneLight.direction = {unit.x, unit.y, unit.z};
    gSceneLight.fixed = fixed;
}

void UpdateLightVector(const ScreenCameraRecord& camera)
{
    if (gSceneLight.fixed != 0) {
        gSceneLight.vector = gSceneLight.direction;
        return;
    }
    const Vec3 d{gSceneLight.direction[0], gSceneLight.direction[1], gSceneLight.direction[2]};
    Vec3 out{};
    // Not fixed: the direction is carried through the camera's matrix each frame, so it turns with
    // the camera.
    TransformVector(d, out, camera.matrix.data());
    gSceneLight.vector = {out.x, out.y, out.z};
}

} // namespace cvn
