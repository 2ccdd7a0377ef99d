/*
 * Checks MakeSceneUbo, which packs a camera, a light vector and fog settings into the scene
 * uniform block, including that a disabled fog leaves every fog byte zero.
 */
#include "render/SceneBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cvn {
namespace {

SceneFog Fog()
{
    SceneFog fog;
    fog.enabled = true;
    fog.colour = {0.25f, 0.5f, 0.75f};
    for (size_t i = 0; i < fog.table.size(); ++i) {
        fog.table[i] = static_cast<float>(i) / 64.0f;
    }
    return fog;
}

TEST(SceneBlock, FillsTheCameraAndTheForwardAxis)
{
    SceneCamera camera;
    for (size_t i = 0; i < camera.camera.size(); ++i) {
        // Filling the camera with 0, 1, 2 and so on makes its elements identifiable: the expected
        // forward axis 8, 9, 10 shows it is read from elements 8 to 10.
        camera.camera[i] = static_cast<float>(i);
    }
    camera.perspective[0] = 2.0f;
    const SceneUbo ubo = MakeSceneUbo(camera, {0.1f, 0.2f, 0.3f}, SceneFog{});
    EXPECT_EQ(ubo.perspective, camera.perspective);
    // The view matrix comes out as the identity whatever the camera holds.
    EXPECT_EQ(ubo.view, kIdentityMat4);
    EXPECT_EQ(ubo.camera, camera.camera);
    EXPECT_EQ(ubo.light, (ShaderVec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(ubo.cameraForward, (ShaderVec3{8.0f, 9.0f, 10.0f}));
}

TEST(SceneBlock, FogMembersAreZeroWhenFogIsOff)
{
    SceneFog off = Fog();
    off.enabled = false;
    const SceneUbo ubo = MakeSceneUbo(SceneCamera{}, {}, off);
    unsigned char bytes[sizeof(SceneUbo)];
    std::memcpy(bytes, &ubo, sizeof ubo);
    // From fogEnabled to the end of the block every byte, padding included, must be zero when fog
    // is off, so no colour or table values from the settings leak into the block.
    for (size_t i = offsetof(SceneUbo, fogEnabled); i < sizeof bytes; ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }

    const SceneUbo on = MakeSceneUbo(SceneCamera{}, {}, Fog());
    EXPECT_EQ(on.fogEnabled, 1u);
    EXPECT_EQ(on.fogColour, Fog().colour);
    EXPECT_EQ(on.fogTable, Fog().table);
}

} // namespace
} // namespace cvn
