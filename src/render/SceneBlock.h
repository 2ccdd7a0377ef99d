#pragma once
// Fills the scene uniform block of a frame from the camera, the light and the fog.

#include "render/ShaderBlocks.h"

namespace cvn {

struct SceneFog
{
    bool enabled = false;
    ShaderVec3 colour{};
    std::array<float, kFogTableSize> table{};
};

struct SceneCamera
{
    Mat4 perspective = kIdentityMat4;
    Mat4 view = kIdentityMat4;
    Mat4 camera = kIdentityMat4;
};

// With fog off every fog member is zero, whatever the fog record holds.
SceneUbo MakeSceneUbo(const SceneCamera& camera, const ShaderVec3& light, const SceneFog& fog);

} // namespace cvn
