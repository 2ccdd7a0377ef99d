/*
 * Tests the race camera code through shared globals. The fixture sets a 30 fps smoothed frame
 * time, clears every car's body object and gives slot 0 an identity orientation, so camera math
 * starts from a known car frame. The destructor zeroes the frame time again. Tests call
 * UpdateCamera, PlayCameraKeys and CameraOffset directly and read results from gCameraMode,
 * gCameraMatrix and gScreenCameras[0].matrix. They advance the test clock wherever the camera code
 * holds a choice for a time.
 */
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "game/race/CarModelInstances.h"
#include "game/race/GameCameras.h"
#include "game/race/RaceState.h"
#include "scene/Views.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace cvn {
namespace {

class GameCamerasTest : public test::RaceTest
{
protected:
    GameCamerasTest()
    {
        // 33.333 ms is one frame at 30 fps, the rate the frame counts below are written for.
        gSmoothedFrameMs = 33.333;
        for (CarView& view : gCarView) {
            view.body_object = -1;
        }
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, gCarView[0].orient);
        gCarState[0].live = 1;
        gCarState[0].place_state = -1;
        gViewedSlot = 0;
    }
    ~GameCamerasTest() override { gSmoothedFrameMs = 0.0; }

    test::RaceClock clock_;
};

// Checks that the three rows of a row-major 3x3 matrix are unit length and mutually perpendicular.
void ExpectOrthonormal(const float m[9])
{
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) {
            const float dot =
                m[3 * r] * m[3 * s] + m[3 * r + 1] * m[3 * s + 1] + m[3 * r + 2] * m[3 * s + 2];
            EXPECT_NEAR(dot, r == s ? 1.0f : 0.0f, 1e-5f) << r << " " << s;
        }
    }
}

TEST_F(GameCamerasTest, LookAtMatrixIsOrthonormal)
{
    const Vec3 directions[] = {{0, 0, 1}, {3, -1, 4}, {-2, 5, 0.5f}, {0, -1, 0}, {0.05f, 1, 0}};
    for (const Vec3& d : directions) {
        float m[9];
        LookAtMatrix(d, m);
        ExpectOrthonormal(m);
        const float length = std::sqrt(Dot(d, d));
        // Row 2 (elements 6 to 8) must be the normalized direction: {3, -1, 4} has length
        // sqrt(26), about 5.099, so m[6] is about 0.588.
        EXPECT_NEAR(m[6], d.x / length, 1e-5f);
        EXPECT_NEAR(m[7], d.y / length, 1e-5f);
        EXPECT_NEAR(m[8], d.z / length, 1e-5f);
        // The level check needs a horizontal part above 0.1; {0, -1, 0} and {0.05, 1, 0} point
        // almost straight up or down, so m[1] is not checked for them.
        if (std::hypot(d.x, d.z) > 0.1f) {
            EXPECT_NEAR(m[1], 0.0f, 1e-5f); // across stays level
        }
    }
}

TEST_F(GameCamerasTest, FlyByRunsFortyFramesAtThirtyPerSecond)
{
    struct Case
    {
        double frame_ms;
        int frames;
    };
    // At 60 fps the fly-by takes twice the frames, 80, so its duration stays the same.
    for (const Case& c : {Case{33.333, 40}, Case{1000.0 / 60.0, 80}}) {
        gSmoothedFrameMs = c.frame_ms;
        ResetGameCameras();
        StartFlyByCamera();
        int frames = 0;
        // The cap of 1000 ends the loop even if the camera never leaves mode 7.
        while (gCameraMode == 7 && frames < 1000) {
            UpdateCamera();
            ++frames;
        }
        EXPECT_EQ(frames - 1, c.frames) << c.frame_ms; // the last call hands over
        EXPECT_EQ(gCameraMode, 3);
        UpdateCamera();
        ExpectOrthonormal(gCameraMatrix);
    }
    // The 60 fps case ran last, so 30 scales to 60; a zero frame time leaves it at 30.
    EXPECT_EQ(ScaleForFrameRate(30.0f, 1), 60);
    gSmoothedFrameMs = 0.0;
    EXPECT_EQ(ScaleForFrameRate(30.0f, 1), 30);
}

TEST_F(GameCamerasTest, TheCockpitEyeDipsWithTheBodyBounce)
{
    std::vector<float> heights;
    for (const float bounce : {0.0f, 1.0f}) {
        ResetGameCameras();
        gCameraMode = 2; // cockpit
        gBodyBounce = bounce;
        UpdateCamera();
        ASSERT_EQ(gCameraMode, 2);
        // Element 13 is the eye's height in the 4x4 matrix; a bounce of 1 lowers it by 0.04.
        heights.push_back(gScreenCameras[0].matrix[13]);
    }
    gBodyBounce = 0.0f;
    EXPECT_NEAR(heights[0] - heights[1], 0.04f, 1e-5f);
}

TEST_F(GameCamerasTest, CameraOffsetFollowsTravel)
{
    CarView& view = gCarView[0];
    UpdateCamera(); // the base from the car: identity, facing +z
    const auto offset = [&view](Vec3 velocity) {
        view.velocity = velocity;
        return CameraOffset(16.0f, 6.0f);
    };
    const auto expectNear = [](const Vec3& a, const Vec3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    };
    expectNear(offset({0.5f, 0, 0.5f}), {0, 6, -16}); // standing: the car's own frame
    expectNear(offset({100, 0, 0}), {-16, 6, 0});     // sliding sideways at 100 ft/s
    // Reversing steadily at 25 ft/s: still behind the nose.
    for (float f : {-10.0f, -14.0f, -18.0f, -21.0f, -25.0f}) {
        // Each step changes the speed by 3 or 4 ft/s, under the 5 ft/s flip described below, so no
        // flip is seen.
        offset({0, 0, f});
    }
    expectNear(offset({0, 0, -25}), {0, 6, -16});
    // A flip of more than 5 ft/s in a frame: the camera follows the travel.
    // At 25 ft/s the eye lies 24/79 of the way from behind the nose to ahead.
    const float ahead = -16.0f + 32.0f * 24.0f / 79.0f;
    offset({0, 0, 25});
    expectNear(offset({0, 0, -25}), {0, 6, ahead});
    // Still held within 5 s, released after.
    clock_.AdvanceMs(4000);
    expectNear(offset({0, 0, -25}), {0, 6, ahead});
    clock_.AdvanceMs(1100);
    expectNear(offset({0, 0, -25}), {0, 6, -16});
}

TEST_F(GameCamerasTest, CameraKeysTakeTwentyFrames)
{
    const auto eyeNear = [](float x, float y, float z) {
        // Elements 12 to 14 are the eye position.
        const std::array<float, 16>& m = gScreenCameras[0].matrix;
        EXPECT_NEAR(m[12], x, 1e-3f);
        EXPECT_NEAR(m[13], y, 1e-3f);
        EXPECT_NEAR(m[14], z, 1e-3f);
    };
    PlayCameraKeys(); // sits on the first key
    eyeNear(14.14f, 9.14f, 17.46f);
    // Setting the start flag begins the move to the next key; ten of the twenty frames at 30 fps
    // land halfway along a straight-line blend.
    gCameraKeysStart = 1;
    for (int n = 0; n < 10; ++n) {
        PlayCameraKeys();
    }
    eyeNear((14.14f - 37.87f) / 2, (9.14f + 16.5f) / 2, (17.46f - 22.15f) / 2);
    for (int n = 0; n < 10; ++n) {
        PlayCameraKeys();
    }
    eyeNear(-37.87f, 16.5f, -22.15f);
    PlayCameraKeys(); // and stays there
    eyeNear(-37.87f, 16.5f, -22.15f);

    // At 60 fps a move takes forty frames, so twenty land halfway between the second and third
    // keys.
    gSmoothedFrameMs = 1000.0 / 60.0;
    gCameraKeysStart = 1;
    for (int n = 0; n < 20; ++n) {
        PlayCameraKeys();
    }
    eyeNear((-37.87f - 16.36f) / 2, (16.5f + 10.92f) / 2, (-22.15f + 14.93f) / 2);
}

// Maps a draw from RandomFloat(11) to the mode the attract cameras show: 1 to 3 keep their number,
// 4 to 7 become 5, 8, 9 and 10, and 0 or 8 to 10 give the fixed-eye mode 6.
int ModeOf(int k)
{
    switch (k) {
    case 1:
    case 2:
    case 3:
        return k;
    case 4:
        return 5;
    case 5:
        return 8;
    case 6:
        return 9;
    case 7:
        return 10;
    default:
        return 6;
    }
}

TEST_F(GameCamerasTest, AttractSwitchesOnTheGenerator)
{
    // Builds the expected sequence from the generator, then resets it so the camera code draws the
    // same numbers.
    ResetGameRandom();
    std::vector<int> expected;
    int mode = 3;
    for (int n = 0; n < 12; ++n) {
        const int k = static_cast<int>(RandomFloat(11.0f));
        // View 3 keeps the attract race's chase modes 8 and 10.
        if (!(k == 3 && (mode == 8 || mode == 10))) {
            mode = ModeOf(k);
        }
        // Mode 6 takes a second draw; skipping it here would shift every later expectation.
        if (ModeOf(k) == 6) {
            static_cast<void>(RandomFloat(18.0f)); // the fixed eye's height
        }
        expected.push_back(mode);
    }
    ResetGameRandom();
    gDemoRace = 1;
    UpdateCamera();
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_EQ(gCameraMode, expected[n]) << n;
        // Modes 5 and 6 hold for 5 s, the rest for 3 s; checking at exactly that time catches an
        // early switch, and one more ms brings the next mode.
        const bool longMode = expected[n] == 5 || expected[n] == 6;
        clock_.AdvanceMs(longMode ? 5000 : 3000);
        UpdateCamera();
        ASSERT_EQ(gCameraMode, expected[n]) << n << " switched early";
        clock_.AdvanceMs(1);
        UpdateCamera();
    }
}

} // namespace
} // namespace cvn
