#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "scene/Views.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

class GameCamerasTest : public test::RaceTest
{
protected:
    GameCamerasTest()
    {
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
        EXPECT_NEAR(m[6], d.x / length, 1e-5f);
        EXPECT_NEAR(m[7], d.y / length, 1e-5f);
        EXPECT_NEAR(m[8], d.z / length, 1e-5f);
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
    for (const Case& c : {Case{33.333, 40}, Case{1000.0 / 60.0, 80}}) {
        gSmoothedFrameMs = c.frame_ms;
        ResetGameCameras();
        StartFlyByCamera();
        int frames = 0;
        while (gCameraMode == 7 && frames < 1000) {
            UpdateCamera();
            ++frames;
        }
        EXPECT_EQ(frames - 1, c.frames) << c.frame_ms; // the last call hands over
        EXPECT_EQ(gCameraMode, 3);
        UpdateCamera();
        ExpectOrthonormal(gCameraMatrix);
    }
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
        const std::array<float, 16>& m = gScreenCameras[0].matrix;
        EXPECT_NEAR(m[12], x, 1e-3f);
        EXPECT_NEAR(m[13], y, 1e-3f);
        EXPECT_NEAR(m[14], z, 1e-3f);
    };
    PlayCameraKeys(); // sits on the first key
    eyeNear(14.14f, 9.14f, 17.46f);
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

    gSmoothedFrameMs = 1000.0 / 60.0;
    gCameraKeysStart = 1;
    for (int n = 0; n < 20; ++n) {
        PlayCameraKeys();
    }
    eyeNear((-37.87f - 16.36f) / 2, (16.5f + 10.92f) / 2, (-22.15f + 14.93f) / 2);
}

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
    ResetGameRandom();
    std::vector<int> expected;
    int mode = 3;
    for (int n = 0; n < 12; ++n) {
        const int k = static_cast<int>(RandomFloat(11.0f));
        // View 3 keeps the attract race's chase modes 8 and 10.
        if (!(k == 3 && (mode == 8 || mode == 10))) {
            mode = ModeOf(k);
        }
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
        const bool longMode = expected[n] == 5 || expected[n] == 6;
        clock_.AdvanceMs(longMode ? 5000 : 3000);
        UpdateCamera();
        ASSERT_EQ(gCameraMode, expected[n]) << n << " switched early";
        clock_.AdvanceMs(1);
        UpdateCamera();
    }
}

// View buttons held and pressed for as long as this lives.
class ViewButtons final : public ControlSource
{
public:
    explicit ViewButtons(ControlBits pressed) : pressed_(pressed) { SetControlSource(this); }
    ~ViewButtons() { SetControlSource(nullptr); }
    ViewButtons(const ViewButtons&) = delete;
    ViewButtons& operator=(const ViewButtons&) = delete;
    ControlBits Held() const override { return pressed_; }
    ControlBits Pressed() const override { return pressed_; }
    ControlBits Released() const override { return 0; }
    uint8_t Gear() const override { return 0; }

private:
    ControlBits pressed_;
};

TEST_F(GameCamerasTest, ViewButtonsPickTheViewAndMoveTheirLamps)
{
    struct Case
    {
        std::uint8_t mode;
        ControlBits pressed;
        std::uint8_t demo;
        std::uint8_t expectedMode;
        std::uint32_t expectedViewLamps;
    };
    // Before each press the radio lamp and the view 2 lamp are lit.
    const Case cases[] = {
        {3, kControlView1, 0, 1, kLampView1},
        {1, kControlView2, 0, 2, kLampView2},
        {2, kControlView3, 0, 3, kLampView3},
        {1, kControlView1, 0, 1, kLampView2}, // already there: nothing moves
        {4, kControlView3, 0, 4, kLampView2}, // the crash orbit takes no view
        {8, kControlView1, 1, 8, kLampView2}, // the attract race ignores them
    };
    for (const Case& c : cases) {
        ResetGameCameras();
        gDemoRace = c.demo;
        UpdateCamera(); // a frame without buttons: the attract switch is then not due
        gCameraMode = c.mode;
        LampBits.store(kLampRadio | kLampView2);
        {
            const ViewButtons buttons(c.pressed);
            UpdateCamera();
        }
        EXPECT_EQ(gCameraMode, c.expectedMode) << int{c.mode} << " " << c.pressed;
        EXPECT_EQ(LampBits.load(), kLampRadio | c.expectedViewLamps)
            << int{c.mode} << " " << c.pressed;
    }
    gDemoRace = 0;
}

// A straight leader path of 35 points 10 ft apart along simulation x that
// loops from point 34 back to point 10, not to its start.
class LeaderPathCameraTest : public GameCamerasTest
{
protected:
    LeaderPathCameraTest()
    {
        TrackBuilder track;
        track.FlatSquare();
        fixtures::TrackPath& leader = track.Paths()[0];
        leader.enabled = true;
        leader.loop_point = kLoopPoint;
        leader.last_point = kPoints - 1;
        for (int k = 0; k < kPoints; ++k) {
            leader.points.push_back({.position = {10.0 * k, 0.0, 0.0}});
        }
        LoadRoad(track);
        gCarView[0].position = {0.0f, 1.0f, 40.0f};
        gCarState[0].place_state = 0; // not racing: the following eye takes no lag
    }

    // The attract race picks camera k of its eleven at its next switch.
    static void NextAttractPick(int k)
    {
        for (std::uint32_t seed = 1; seed < 100000; ++seed) {
            SeedGameRand(seed);
            if (static_cast<int>(RandomFloat(11.0f)) == k) {
                SeedGameRand(seed);
                return;
            }
        }
        FAIL() << "no seed picks " << k;
    }

    static constexpr int kPoints = 35;
    static constexpr std::int16_t kLoopPoint = 10;
};

Vec3 ScreenEye()
{
    const std::array<float, 16>& m = gScreenCameras[0].matrix;
    return {m[12], m[13], m[14]};
}

Vec3 ScreenForward()
{
    const std::array<float, 16>& m = gScreenCameras[0].matrix;
    return {m[8], m[9], m[10]};
}

void ExpectNearVec(const Vec3& a, const Vec3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// Every one of these eyes looks at the viewed car.
void ExpectLooksAtTheCar(const std::string& what)
{
    const Vec3 to = gCarView[0].position - ScreenEye();
    ExpectNearVec(ScreenForward(), to * (1.0f / std::sqrt(Dot(to, to))), what);
}

TEST_F(LeaderPathCameraTest, AttractCamerasStepAlongTheLeaderPath)
{
    struct Case
    {
        int pick;
        std::uint8_t mode;
        std::int32_t follower;
        // Leader point of the eye and the one it moves toward (the path
        // camera starts half way between them), its height.
        std::int32_t point;
        std::int32_t next;
        float height;
    };
    const Case cases[] = {
        // 20 ahead of 30 over the loop: 31..34, then 10..25 (not 50 mod 35 = 15).
        {8, 6, 30, 25, 25, 0.0f},
        // 20 behind 30 is 10; 20 behind 12 runs back through 0 to 34..27.
        {6, 9, 30, 10, 11, 10.0f},
        {6, 9, 12, 27, 28, 10.0f},
    };
    for (const Case& c : cases) {
        ResetGameCameras();
        gDemoRace = 1;
        gCarView[0].follower.point = c.follower;
        NextAttractPick(c.pick);
        float height = c.height;
        if (c.mode == 6) {
            // The fixed eye's height draw follows the pick.
            static_cast<void>(RandomFloat(11.0f));
            height = 2.0f + RandomFloat(18.0f);
            NextAttractPick(c.pick);
        }
        UpdateCamera();
        const std::string what =
            "pick " + std::to_string(c.pick) + " from " + std::to_string(c.follower);
        ASSERT_EQ(gCameraMode, c.mode) << what;
        const float along = 10.0f * static_cast<float>(c.point + c.next) / 2.0f;
        ExpectNearVec(ScreenEye(), {0.0f, height, along}, what);
        ExpectLooksAtTheCar(what);
    }
    gDemoRace = 0;
}

TEST_F(GameCamerasTest, CirclingCameraGoesRoundTheCarEverySixSeconds)
{
    gCarState[0].place_state = 0; // not racing: the following eye takes no lag
    gCarView[0].position = {5.0f, 1.0f, -3.0f};
    // The race clock starts at 65536 ms, 5536 ms into a turn.
    clock_.AdvanceMs(464);
    struct Case
    {
        std::int32_t ms;
        Vec3 offset;
    };
    const Case cases[] = {
        {0, {30.0f, 20.0f, 0.0f}},
        {1500, {0.0f, 20.0f, 30.0f}},
        {1500, {-30.0f, 20.0f, 0.0f}},
        {3000, {30.0f, 20.0f, 0.0f}},
    };
    gCameraMode = 5;
    for (const Case& c : cases) {
        clock_.AdvanceMs(c.ms);
        UpdateCamera();
        ASSERT_EQ(gCameraMode, 5);
        ExpectNearVec(ScreenEye(), gCarView[0].position + c.offset, std::to_string(c.ms));
        ExpectLooksAtTheCar(std::to_string(c.ms));
    }
}

} // namespace
} // namespace cvn
