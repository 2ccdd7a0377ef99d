// The tyre model: sliding, locked and unloaded wheels, the lateral curve and
// its relaxation, the regime codes, and a wheel's frame and suspension load.

#include "RaceTestSupport.h"

#include "core/FixedAngles.h"
#include "game/race/car/CarSetup.h"
#include "game/race/car/Tyres.h"
#include "game/race/records/RaceState.h"

#include <cmath>

namespace cvn {
namespace {

constexpr float kFrontLoad = 881.25f;
constexpr float kFrontLimit = 2.6f * kFrontLoad; // mu N = 2291.25 lb

class TyresTest : public test::RaceTest
{
protected:
    TyresTest()
    {
        test::CarAtRest(0);
        // As the contact stage leaves them on level road.
        for (int i = 0; i < kWheelCount; ++i) {
            SetFrameIdentity(car_.road_frame[i]);
            SetFrameIdentity(car_.wheel_frame[i]);
        }
    }

    // Front wheel 0: radius 1, inverse inertia 0.1, grip 2.6, cornering 16000.
    Wheel& Front() { return car_.wheels[0]; }

    struct Forces
    {
        float lateral;
        float longitudinal;
    };

    Forces Step(const Vec3& v, float load, float torque)
    {
        Forces f{};
        TyreForce(car_, Front(), v, load, torque, f.lateral, f.longitudinal);
        return f;
    }

    CarState& car_ = gCarState[0];
};

TEST(SlipRatio, ByForwardSpeed)
{
    EXPECT_FLOAT_EQ(SlipRatio({0.0f, 3.0f, 0.0f}), 3.0f); // unscaled at v.x = 0
    EXPECT_FLOAT_EQ(SlipRatio({10.0f, 2.0f, 0.0f}), 0.2f);
    EXPECT_FLOAT_EQ(SlipRatio({-10.0f, 2.0f, 0.0f}), 0.2f);
    EXPECT_FLOAT_EQ(SlipRatio({400.0f, 2.0f, 0.0f}), 0.005f);
    EXPECT_FLOAT_EQ(SlipRatio({-500.0f, 2.0f, 0.0f}), 0.005f);
}

TEST_F(TyresTest, SpinningAndLockedWheelsSlideAtTheGripLimit)
{
    struct Case
    {
        float spin;
        Vec3 v;
        float torque;
        std::uint8_t code;
    };
    const Case cases[] = {
        {50.0f, {10.0f, 0.0f, 0.0f}, 0.0f, kSlipSpinning},
        {50.0f, {10.0f, 5.0f, 0.0f}, 0.0f, kSlipSpinning},
        {0.0f, {30.0f, 0.0f, 0.0f}, -10000.0f, kSlipLocked},
        {0.0f, {30.0f, -8.0f, 0.0f}, -10000.0f, kSlipLocked},
    };
    for (const Case& c : cases) {
        Front().spin = c.spin;
        const Forces f = Step(c.v, kFrontLoad, c.torque);
        EXPECT_EQ(Front().slip_code, c.code);
        EXPECT_NEAR(std::hypot(f.lateral, f.longitudinal), kFrontLimit, 0.01f);
        // Against the sliding direction of the patch (v.x - spin R, v.y).
        const float slideX = c.v.x - Front().spin;
        EXPECT_LT(f.longitudinal * slideX + f.lateral * c.v.y, 0.0f);
        EXPECT_NEAR(f.longitudinal * c.v.y - f.lateral * slideX, 0.0f, 0.5f);
    }
}

TEST_F(TyresTest, AnUnloadedWheelGivesNoForce)
{
    for (const float spin : {10.0f, 25.0f, 0.0f}) {
        Front().spin = spin;
        const Forces f = Step({10.0f, 3.0f, 0.0f}, 0.0f, 400.0f);
        EXPECT_EQ(f.lateral, 0.0f);
        EXPECT_EQ(f.longitudinal, 0.0f);
        EXPECT_NEAR(Front().spin, spin + 400.0f * 0.1f * 0.005f, 1e-5f) << spin;
    }
}

TEST_F(TyresTest, TheCurvePeaksAtTheGripWithZeroSlope)
{
    const Wheel& w = Front();
    const auto curve = [&](float a) {
        return w.c_over_n * a - w.k2 * a * std::fabs(a) + w.k3 * a * a * a;
    };
    const float peak = w.slide_slip;
    EXPECT_NEAR(curve(peak), 2.6f, 1e-4f);
    const float h = 1e-3f;
    EXPECT_NEAR((curve(peak + h) - curve(peak - h)) / (2 * h), 0.0f, 1e-2f);
    EXPECT_LT(curve(peak * 0.5f), 2.6f);

    // Through the tyre: a rolling wheel near the peak slip with a step too long
    // to relax takes the curve: -mu N.
    car_.dt = 0.05f;
    Front().spin = 100.0f;
    const Forces f = Step({100.0f, 100.0f * peak * 0.999f, 0.0f}, kFrontLoad, 0.0f);
    EXPECT_EQ(Front().slip_code, 7 + 200);
    EXPECT_NEAR(f.lateral, -kFrontLimit, 0.5f);
    EXPECT_NEAR(Front().slip_state, f.lateral / 4080.0f, 1e-6f);
    // Beyond the peak the slide holds it there.
    Front().slip_state = 0.0f;
    const Forces slide = Step({100.0f, 100.0f * peak * 2.0f, 0.0f}, kFrontLoad, 0.0f);
    EXPECT_EQ(Front().slip_code, 6);
    EXPECT_GE(slide.lateral, -kFrontLimit - 0.01f);
}

TEST_F(TyresTest, SettledWheelsCarryTheirCodeIntoRolling)
{
    // Slightly faster than rolling: the step brings it to the rolling speed
    // (code 10), then the rolling case adds the curve (7) and relaxation (100).
    Front().spin = 10.0001f;
    Step({10.0f, 0.01f, 0.0f}, kFrontLoad, 0.0f);
    EXPECT_EQ(Front().slip_code, 117);
    EXPECT_FLOAT_EQ(Front().spin, 10.0f);
    Front().spin = 9.9999f;
    Step({10.0f, -0.01f, 0.0f}, kFrontLoad, 0.0f);
    EXPECT_EQ(Front().slip_code, 30 + 9 + 100);
}

TEST_F(TyresTest, CurveAndRelaxationLeaveTheSpinAlone)
{
    // A small drive torque: the wheel stays in the curve region and keeps its
    // rolling spin although torque acts on it.
    Front().spin = 20.0f;
    Step({20.0f, 0.2f, 0.0f}, kFrontLoad, 100.0f);
    EXPECT_EQ(Front().slip_code, 107);
    EXPECT_FLOAT_EQ(Front().spin, 20.0f);
    // The curve made again for the grip left is the step's own: the wheel's
    // constants stay those of its full grip.
    const float slideSlip = Front().slide_slip;
    const float k2 = Front().k2;
    Front().spin = 20.0f;
    Step({20.0f, 0.2f, 0.0f}, kFrontLoad, 1500.0f);
    EXPECT_EQ(Front().slide_slip, slideSlip);
    EXPECT_EQ(Front().k2, k2);
}

TEST_F(TyresTest, DriveAndBrakeLimits)
{
    Front().spin = 20.0f;
    Forces f = Step({20.0f, 0.0f, 0.0f}, kFrontLoad, 5000.0f);
    EXPECT_EQ(Front().slip_code, 4);
    EXPECT_FLOAT_EQ(f.longitudinal, kFrontLimit);
    EXPECT_NEAR(Front().spin, 20.0f + (5000.0f - kFrontLimit) * 0.1f * 0.005f, 1e-5f);
    Front().spin = 20.0f;
    f = Step({20.0f, 0.0f, 0.0f}, kFrontLoad, -5000.0f);
    EXPECT_EQ(Front().slip_code, 5);
    EXPECT_FLOAT_EQ(f.longitudinal, -kFrontLimit);
}

TEST_F(TyresTest, BrakeThenRollSequence)
{
    // A rolling wheel at 50 ft/s braked with 3000 ft*lb for two steps, then released.
    struct Expected
    {
        float torque;
        std::uint8_t code;
        float spin;
        float longitudinal;
    };
    const Expected steps[] = {
        {-3000.0f, 5, 49.645625f, -kFrontLimit}, // rolling at the brake limit
        {-3000.0f, 40, 49.29125f, -kFrontLimit}, // now slower than rolling: locked
        {0.0f, 137, 50.0f, 0.0f},                // released: back to rolling, relaxing
    };
    Front().spin = 50.0f;
    for (const Expected& e : steps) {
        const Forces f = Step({50.0f, 0.0f, 0.0f}, kFrontLoad, e.torque);
        EXPECT_EQ(Front().slip_code, e.code);
        EXPECT_NEAR(Front().spin, e.spin, 1e-4f);
        EXPECT_NEAR(f.longitudinal, e.longitudinal, 0.01f);
        EXPECT_EQ(f.lateral, 0.0f);
    }
}

TEST_F(TyresTest, WheelFrameFollowsSteeringAndRoad)
{
    car_.steer_angle = 0.1f;
    car_.vel = {10.0f, 0.0f, 0.0f};
    WheelKinematics(car_, 0);
    const FixedFrame& frame = car_.wheel_frame[0];
    const std::int32_t angle = static_cast<std::int32_t>(0.1 * 10430.378350470453);
    EXPECT_EQ(frame.fixed[0], FixedCos(angle));
    EXPECT_EQ(frame.fixed[3], FixedSin(angle));
    EXPECT_EQ(frame.fixed[8], 16384);
    // The contact patch moves along the wheel at cos and across it at -sin.
    EXPECT_NEAR(car_.wheel_vel[0].x, 10.0f * std::cos(0.1f), 1e-3f);
    EXPECT_NEAR(car_.wheel_vel[0].y, -10.0f * std::sin(0.1f), 1e-3f);
    // Rear wheels do not steer; a spinning body adds its turn to the patch.
    car_.ang_vel = {0.0f, 0.0f, 1.0f};
    WheelKinematics(car_, 2);
    EXPECT_EQ(car_.wheel_frame[2].fixed[1], 0);
    EXPECT_NEAR(car_.wheel_vel[2].x, 10.0f - 2.75f, 1e-4f);
    EXPECT_NEAR(car_.wheel_vel[2].y, -3.925f, 1e-4f);

    // A road tilted about y by 30 degrees tilts the wheel frame with it.
    FixedFrame road{};
    FrameFromAngles(0, 0x1555, 0, road);
    car_.road_frame[3] = road;
    car_.ang_vel = {};
    WheelKinematics(car_, 3);
    EXPECT_NEAR(car_.wheel_frame[3].m[2], road.m[2], 2e-3f);
    EXPECT_NEAR(car_.wheel_frame[3].m[8], road.m[8], 2e-3f);
}

TEST_F(TyresTest, SuspensionLoad)
{
    car_.susp_comp[0] = 0.25f;
    car_.susp_comp[1] = 0.1f;
    car_.wheel_vel[0] = {0.0f, 0.0f, 1.0f};
    car_.wheels[0].spin = 0.0f;
    WheelForces(car_, 0, 1);
    // F = bump -880 x 1 + 0.25 x -3600 + (0.25 - 0.1) x -1000.
    EXPECT_NEAR(car_.tyre_force[0].z, -880.0f - 900.0f - 150.0f, 1e-3f);
    // No compression: no force, no load.
    car_.susp_comp[2] = -0.5f;
    car_.wheels[2].spin = 0.0f;
    WheelForces(car_, 2, 3);
    EXPECT_EQ(car_.tyre_force[2].z, 0.0f);
    EXPECT_EQ(car_.tyre_force[2].x, 0.0f);
    // A load beyond the car's weight is capped at it.
    car_.susp_comp[3] = 2.9f;
    car_.susp_comp[2] = 0.0f;
    car_.wheel_vel[3] = {0.0f, 0.0f, 5.0f};
    car_.wheels[3].spin = 0.0f;
    car_.brake_torque[3] = -1.0e6f;
    car_.wheel_vel[3].x = 10.0f;
    WheelForces(car_, 3, 2);
    EXPECT_NEAR(std::fabs(car_.tyre_force[3].x), 2.8f * car_.weight, 0.5f);
}

} // namespace
} // namespace cvn
