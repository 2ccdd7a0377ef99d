/*
 * Copies the camera matrices and the light into a zeroed SceneUbo, and takes cameraForward from
 * elements 8 to 10 of the camera matrix.
 */
#include "render/SceneBlock.h"

namespace cvn {
namespace {

// The camera matrix's third row: its forward axis.
constexpr size_t kForwardRow = 8;

} // namespace

SceneUbo MakeSceneUbo(const SceneCamera& camera, const ShaderVec3& light, const SceneFog& fog)
{
    SceneUbo ubo{};
    ubo.perspective = camera.perspective;
    ubo.view = camera.view;
    ubo.camera = camera.camera;
    ubo.light = light;
    ubo.cameraForward = {camera.camera[kForwardRow], camera.camera[kForwardRow + 1],
                         camera.camera[kForwardRow + 2]};
    // The value-initialised block leaves every fog member zero when fog is off.
    if (fog.enabled) {
        ubo.fogEnabled = 1;
        ubo.fogColour = fog.colour;
        ubo.fogTable = fog.table;
    }
    return ubo;
}

} // namespace cvn
