/*
 * Checks the per-view camera records against numbers worked by hand: the default 45° horizontal
 * view on a 640×480 screen, how horizontal and vertical field of view follow the screen aspect,
 * the capped view parameter, view matrices built from camera transforms, projection to 16-bit
 * screen coordinates, world reset, and the light vector in camera space. The fixture sets a
 * 640×480 layout and resets the world before every test, so all tests start from the same records
 * and cameras.
 */
#include "scene/Views.h"

#include "core/GameMatrix.h"
#include "scene/ResetWorld.h"
#include "scene/SceneLight.h"
#include "scene/ScreenLayout.h"
#include "scene/ViewProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cvn {
namespace {

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

class Views : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenLayout(640, 480, 0.0f);
        ResetWorld();
    }
};

TEST_F(Views, DefaultsAreAFortyFiveDegreeFourByThreeView)
{
    InitViews();
    const ViewRecord& v = gViewRecords[2];
    EXPECT_NEAR(v.fov_h, 45.0f * kDeg, 1e-5f);
    // The vertical tangent is tan 22.5° × 3/4 = 0.41421 × 0.75 = 0.3106602, inv_tan_v is its
    // reciprocal 3.218951, and cos_v = 1/√(1 + 0.3106602²) = 0.9549788.
    EXPECT_FLOAT_EQ(v.tan_v, 0.3106602f);
    EXPECT_FLOAT_EQ(v.inv_tan_v, 3.218951f);
    EXPECT_FLOAT_EQ(v.cos_v, 0.9549788f);
    EXPECT_NEAR(v.tan_h, std::tan(22.5f * kDeg), 1e-6f);
    EXPECT_FLOAT_EQ(v.near_distance, 1.0f);
    EXPECT_FLOAT_EQ(v.far_distance, 16776960.0f);
    // Half of the 640-pixel width; scale_v divides half of the 480-pixel height, 240, by tan_v.
    EXPECT_FLOAT_EQ(v.half_width, 320.0f);
    EXPECT_FLOAT_EQ(v.scale_v, 240.0f / 0.3106602f);
    EXPECT_EQ(v.view_matrix[0], 1.0f);
    EXPECT_EQ(v.view_matrix[15], 1.0f);
}

TEST_F(Views, FieldOfViewFollowsTheScreenAspect)
{
    auto [h, v] = FovFromHorizontal(45.0f * kDeg);
    // 0.6024 = 2·atan(0.3106602), the vertical angle of a 45° horizontal view at 4:3.
    EXPECT_NEAR(v, 0.6024f, 1e-4f);
    EXPECT_NEAR(h, 45.0f * kDeg, 1e-5f);

    SetScreenLayout(1920, 1080, 0.0f);
    std::tie(h, v) = FovFromHorizontal(45.0f * kDeg);
    // At 16:9 the vertical tangent stays 0.3106602 and the horizontal one widens: atan(0.3106602 ×
    // 16/9 = 0.5523) = 28.9°, doubled to 57.8°.
    EXPECT_NEAR(h / kDeg, 2.0f * std::atan(0.3106602f * 16.0f / 9.0f) / kDeg, 1e-3f);
    EXPECT_NEAR(h / kDeg, 57.8f, 0.05f);

    const ViewRecord& r = SetViewFovDegrees(90.0f, 1);
    // tan 45° × 3/4 = 0.75 even on the 16:9 screen, so the vertical tangent comes from a 4:3
    // ratio; scale_h uses half of 1920.
    EXPECT_NEAR(r.tan_v, 0.75f, 1e-6f);
    EXPECT_NEAR(r.scale_h, 960.0f / r.tan_h, 1e-3f);
}

TEST_F(Views, ViewParameterIsCappedAndNegativesIgnored)
{
    // A negative value is ignored and 0.3 stays; a value above 1 is stored as 1.
    SetViewParam(0, 0.3f);
    SetViewParam(0, -0.5f);
    EXPECT_FLOAT_EQ(gViewRecords[0].view_param, 0.3f);
    SetViewParam(0, 1.5f);
    EXPECT_FLOAT_EQ(gViewRecords[0].view_param, 1.0f);
}

TEST_F(Views, ViewMatrixTakesWorldPointsIntoCameraSpace)
{
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    RotateMatrixY(0.6f, rotation);
    RotateMatrixX(0.2f, rotation);
    const float position[3] = {10.0f, 2.0f, -5.0f};
    // 0x12 keeps only 0x2, so only camera 1 is set and camera 0 keeps its zero translation.
    SetViewTransform(0x12, position, rotation); // only the low four bits count
    EXPECT_EQ(gScreenCameras[1].valid, 1);
    EXPECT_EQ(gScreenCameras[0].matrix[12], 0.0f);
    // The camera matrix is column-major, with the position in elements 12 to 14 and 1 in element
    // 15.
    EXPECT_EQ(gScreenCameras[1].matrix[14], -5.0f);
    EXPECT_EQ(gScreenCameras[1].matrix[15], 1.0f);
    EXPECT_EQ(gScreenCameras[1].matrix[3], 0.0f);

    UpdateScreenCameras();
    EXPECT_EQ(gCurrentView, 3);
    EXPECT_EQ(gCurrentViewRecord, &gViewRecords[3]);

    const Vec3 p{3.0f, -1.0f, 7.0f};
    Vec3 expected{};
    // The expected camera-space point: subtract the camera position, then apply camera 1's matrix.
    TransformVector(p - Vec3{10.0f, 2.0f, -5.0f}, expected, gScreenCameras[1].matrix.data());
    const auto& m = gViewRecords[1].view_matrix;
    // Applying the column-major view matrix directly must give the same point, so the view matrix
    // folds the position subtraction into its translation column.
    const float got[3] = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                          p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    EXPECT_NEAR(got[0], expected.x, 1e-4f);
    EXPECT_NEAR(got[1], expected.y, 1e-4f);
    EXPECT_NEAR(got[2], expected.z, 1e-4f);
    // The bottom row stays 0, 0, 0, 1, so the view matrix is affine.
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST_F(Views, ProjectionKeepsDepthAtThreeAndClampsTheScreen)
{
    InitViews();
    const auto& camera = gScreenCameras[0].matrix;
    const ViewRecord& v = gViewRecords[0];
    std::int16_t screen[2] = {};
    Vec3 q{};
    // With camera 0 as InitViews leaves it, the test expects this point at depth 3, and screen x
    // and y divided by that depth.
    ProjectToScreen(0, {1.0f, 1.0f, 1.0f}, camera.data(), &q, screen);
    EXPECT_EQ(q.z, 3.0f);
    EXPECT_EQ(screen[0], static_cast<std::int16_t>(1.0f / 3.0f * v.scale_h + 320.0f));
    // Screen y grows downward: the scaled height is subtracted from the centre row 240.
    EXPECT_EQ(screen[1], static_cast<std::int16_t>(240.0f - 1.0f / 3.0f * v.scale_v));

    struct Case
    {
        Vec3 point;
        std::int16_t x;
        std::int16_t y;
    };
    // Points far off the axis saturate to the int16 limits instead of wrapping; a large positive y
    // goes to −32768 because y is flipped.
    for (const Case& c :
         {Case{{1e7f, 0.0f, 3.0f}, 32767, 240}, Case{{-1e7f, 0.0f, 3.0f}, -32768, 240},
          Case{{0.0f, 1e7f, 3.0f}, 320, -32768}, Case{{0.0f, -1e7f, 3.0f}, 320, 32767}}) {
        ProjectToScreen(0, c.point, camera.data(), nullptr, screen);
        EXPECT_EQ(screen[0], c.x);
        EXPECT_EQ(screen[1], c.y);
    }

    const float point[3] = {0.0f, 0.0f, 50.0f};
    float out[3] = {};
    WorldToScreen(0, point, camera.data(), out, screen);
    EXPECT_EQ(out[2], 50.0f);
    // A point straight ahead lands on the screen centre, 320 by 240.
    EXPECT_EQ(screen[0], 320);
    EXPECT_EQ(screen[1], 240);
}

TEST_F(Views, ResetPutsEveryCameraAtTheOrigin)
{
    const float position[3] = {1.0f, 2.0f, 3.0f};
    // All four cameras are moved off the origin and one record's fov is spoiled, so the reset has
    // something to undo.
    SetViewTransform(0xF, position, kIdentityMatrix);
    gViewRecords[3].fov_v = 0.1f;
    ResetWorld();
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(gScreenCameras[k].valid, 1);
        EXPECT_EQ(gScreenCameras[k].matrix[12], 0.0f);
        EXPECT_NEAR(gViewRecords[k].fov_v, 0.6024f, 1e-4f);
    }
    SetDefaultViewAndLight();
    // 2·atan(0.75) is the vertical angle of a 90° horizontal view, as in
    // FieldOfViewFollowsTheScreenAspect.
    EXPECT_NEAR(gViewRecords[0].fov_v, 2.0f * std::atan(0.75f), 1e-6f);
    EXPECT_FLOAT_EQ(gViewRecords[0].view_param, 0.3f);
}

TEST_F(Views, LightTurnsWithTheCameraUnlessFixed)
{
    float rotation[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0}; // turned a quarter about y
    const float position[3] = {5.0f, 0.0f, 0.0f};
    SetViewTransform(1, position, rotation);
    // In mode 0 the direction (2, 0, 0) is stored normalized, and the vector is that direction
    // turned into camera space, so under the quarter turn +x becomes +z.
    SetLightDirection({2.0f, 0.0f, 0.0f}, 0);
    EXPECT_FLOAT_EQ(gSceneLight.direction[0], 1.0f);
    UpdateLightVector(gScreenCameras[0]);
    EXPECT_FLOAT_EQ(gSceneLight.vector[0], 0.0f);
    EXPECT_FLOAT_EQ(gSceneLight.vector[2], 1.0f);
    // Mode 1 keeps the vector equal to the normalized direction, without the camera's rotation.
    SetLightDirection({0.0f, 0.0f, 3.0f}, 1);
    UpdateLightVector(gScreenCameras[0]);
    EXPECT_FLOAT_EQ(gSceneLight.vector[2], 1.0f);
    EXPECT_FLOAT_EQ(gSceneLight.vector[0], 0.0f);
    SetLightDirection({}, 1); // no NaN from a zero direction
    EXPECT_EQ(gSceneLight.direction[1], 0.0f);
}

} // namespace
} // namespace cvn
