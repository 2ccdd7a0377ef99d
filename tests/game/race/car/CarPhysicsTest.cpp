// The car step driven on builder roads with the local car's controls, 5 ms at
// a time: the car at rest on its springs, coasting, falling, accelerating
// through the gears, steering, braking and rolling downhill, each against the
// numbers the car's constants give.

#include "RaceTestSupport.h"

#include "game/race/car/CarPhysics.h"
#include "game/race/records/RaceState.h"

#include <cmath>
#include <vector>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

// Every drive step is 5 ms, so 200 steps make one simulated second.
constexpr float kStep = 0.005f;
constexpr int kStepsPerSecond = 200;
// 3525 lb / 32.2 ft/s² = 109.472 slugs. The rest height is the settled car's z; +z points down,
// since falling raises world_vel.z.
constexpr float kMass = 109.472f;
constexpr float kRestHeight = -0.56f;
// Where straight runs start on the 6000 ft square.
constexpr float kRunStart = -2500.0f;

// Drag of 0.0087 v² plus 105 lb, divided by the mass, gives ft/s². For example, at 100 ft/s: (87 +
// 105) / 109.472 ≈ 1.754.
float Deceleration(float v)
{
    return (0.0087f * v * v + 105.0f) / kMass;
}

// Heading and bank angles come from atan2 of two entries of the row-major orientation matrix.
float Yaw(const CarState& car)
{
    return std::atan2(Orient(car)[3], Orient(car)[0]);
}

float Roll(const CarState& car)
{
    return std::atan2(Orient(car)[7], Orient(car)[8]);
}

// The bounds every step keeps: an orthonormal orientation, the suspension
// travel and its rate.
::testing::AssertionResult StaysSound(const CarState& car)
{
    // Column i dotted with column j must come within 1e-3 of the identity, which covers both unit
    // length and perpendicular axes. Compression must stay within ±3 and its rate within ±40.
    const float* m = Orient(car);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float dot = m[i] * m[j] + m[3 + i] * m[3 + j] + m[6 + i] * m[6 + j];
            if (std::fabs(dot - (i == j ? 1.0f : 0.0f)) >= 1e-3f) {
                return ::testing::AssertionFailure() << "M'M(" << i << ", " << j << ") = " << dot;
            }
        }
    }
    for (int i = 0; i < kWheelCount; ++i) {
        if (std::fabs(car.susp_comp[i]) > 3.0f || std::fabs(car.susp_rate[i]) > 40.0f) {
            return ::testing::AssertionFailure() << "wheel " << i << ": comp " << car.susp_comp[i]
                                                 << ", rate " << car.susp_rate[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Drives step by step, checking the bounds after each.
::testing::AssertionResult DriveSoundly(CarState& car, int steps)
{
    // Stops at the first step that breaks a bound and adds the simulated time to the message.
    for (int i = 0; i < steps; ++i) {
        test::Drive(car, 1);
        ::testing::AssertionResult sound = StaysSound(car);
        // The failing result from StaysSound is passed on with the time appended.
        if (!sound) {
            return sound << " at t = " << car.sim_time;
        }
    }
    return ::testing::AssertionSuccess();
}

float Horizontal(const Vec3& a, const Vec3& b)
{
    // Distance in the road plane only, ignoring height.
    return std::hypot(a.x - b.x, a.y - b.y);
}

class CarPhysicsTest : public test::RaceTest
{
protected:
    CarState& OnFlatRoad(float x = 0.0f)
    {
        LoadRoad(TrackBuilder().FlatSquare());
        return test::SettledCar({x, 0.0f, kRestHeight});
    }
};

TEST_F(CarPhysicsTest, AtRestTheSpringsCarryTheWeight)
{
    // 881.25 is a quarter of 3525, the load on each wheel. Dividing it by rates of 3600 at the
    // front and 4200 at the rear gives compressions of about 0.245 and 0.210. The tyre z forces
    // must add up to −3525 within 1%.
    CarState& car = OnFlatRoad();
    const Vec3 start = car.position;
    ASSERT_TRUE(DriveSoundly(car, 10 * kStepsPerSecond));
    EXPECT_GT(Orient(car)[8], 0.999f);
    EXPECT_EQ(car.crashed, 0);
    EXPECT_LT(Horizontal(car.position, start), 0.1f);
    const float front = 881.25f / 3600.0f;
    const float rear = 881.25f / 4200.0f;
    EXPECT_NEAR(car.susp_comp[0], front, front * 0.02f);
    EXPECT_NEAR(car.susp_comp[1], front, front * 0.02f);
    EXPECT_NEAR(car.susp_comp[2], rear, rear * 0.02f);
    EXPECT_NEAR(car.susp_comp[3], rear, rear * 0.02f);
    float support = 0.0f;
    for (const Vec3& force : car.tyre_force) {
        support += force.z;
    }
    EXPECT_NEAR(support, -3525.0f, 35.25f);
}

TEST_F(CarPhysicsTest, CoastingInNeutralSlowsByDragAndRollingResistance)
{
    // One second settles the car, SetRolling sets 100 ft/s and half a second more passes. The
    // remaining 9.5 s are then split into (2000 − 100)/20 = 95 windows of 0.1 s. Each window's
    // loss is checked against Deceleration at its mid-speed.
    CarState& car = OnFlatRoad(kRunStart);
    car.ctl_gear = 0;
    test::Drive(car, kStepsPerSecond);
    test::SetRolling(car, 100.0f);
    const float start = car.sim_time;
    test::Drive(car, kStepsPerSecond / 2);
    constexpr int kWindow = 20;
    constexpr int kWindows = (10 * kStepsPerSecond - kStepsPerSecond / 2) / kWindow;
    for (int w = 0; w < kWindows; ++w) {
        const float before = car.speed;
        ASSERT_TRUE(DriveSoundly(car, kWindow));
        const float measured = (before - car.speed) / (kWindow * kStep);
        const float expected = Deceleration(0.5f * (before + car.speed));
        ASSERT_NEAR(measured, expected, expected * 0.02f) << "at " << car.speed << " ft/s";
    }
    EXPECT_NEAR(car.sim_time - start, 10.0f, 0.01f);
    EXPECT_NEAR(car.speed, 83.7f, 0.837f);
}

TEST_F(CarPhysicsTest, FallsFreelyWithNoRoadBelow)
{
    TrackBuilder track;
    // The only polygon lies at x 1000 to 1100, so the car at the origin has no road below it. The
    // second half-second is checked for a 32.2 ft/s² gain within 0.1%.
    track.AddPolygon({.corners = {{1000, 0, 0}, {1000, 100, 0}, {1100, 100, 0}, {1100, 0, 0}}});
    LoadRoad(track);
    CarState& car = test::SettledCar({0.0f, 0.0f, -100.0f});
    ASSERT_TRUE(DriveSoundly(car, kStepsPerSecond / 2));
    const float before = car.world_vel.z;
    ASSERT_TRUE(DriveSoundly(car, kStepsPerSecond / 2));
    EXPECT_NEAR((car.world_vel.z - before) / 0.5f, 32.2f, 32.2f * 0.001f);
    for (int i = 0; i < kWheelCount; ++i) {
        EXPECT_EQ(car.surface_type[i], 6) << i;
    }
}

TEST_F(CarPhysicsTest, FullThrottleShiftsUpThroughTheGears)
{
    CarState& car = OnFlatRoad(kRunStart);
    test::Drive(car, kStepsPerSecond);
    const Vec3 start = car.position;
    const float startTime = car.sim_time;
    car.accelerator = 1.0f;
    std::vector<std::int16_t> gears{car.gear};
    float lastShift = -10.0f;
    float fastest = 0.0f;
    // Leaving gear 0 is exempt. Every later upshift needs an engine speed over 662.35 and at least
    // 1 s since the last shift, less half a step of slack. Speed may dip at most 0.5 below its
    // peak.
    while (car.sim_time < startTime + 10.0f - 0.5f * kStep) {
        const std::int16_t gear = car.gear;
        const float engine = car.engine_speed;
        ASSERT_TRUE(DriveSoundly(car, 1));
        if (car.gear != gear) {
            gears.push_back(car.gear);
            if (gear != 0) {
                EXPECT_GT(engine, 662.35f) << "shift to " << car.gear;
                EXPECT_GE(car.sim_time - lastShift, 1.0f - 0.5f * kStep) << "shift to " << car.gear;
            }
            lastShift = car.sim_time;
        }
        fastest = std::max(fastest, car.speed);
        ASSERT_GE(car.speed, fastest - 0.5f) << "at t = " << car.sim_time;
    }
    EXPECT_EQ(gears, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_GE(car.speed, 120.0f);
    EXPECT_LE(car.speed, 260.0f);
    EXPECT_LT(std::fabs(car.position.y - start.y), 0.5f);
    EXPECT_LT(std::fabs(Yaw(car)), 0.5f * 3.14159265f / 180.0f);
}

TEST_F(CarPhysicsTest, LeftAndRightLockDriveMirroredPaths)
{
    LoadRoad(TrackBuilder().FlatSquare());
    struct Sample
    {
        Vec3 position;
        float yaw;
        float roll;
    };
    // Both runs use identical steps with opposite lock. A right-lock sample must equal the
    // left-lock sample mirrored in y, yaw and roll. The yaw check of more than 0.5 rad confirms
    // the car really turned.
    const auto run = [](std::int16_t steer) {
        CarState& car = test::SettledCar({0.0f, 0.0f, kRestHeight});
        car.ctl_steer = steer;
        car.accelerator = 0.5f;
        std::vector<Sample> path;
        for (int i = 0; i < 5 * kStepsPerSecond; ++i) {
            test::Drive(car, 1);
            path.push_back({car.position, Yaw(car), Roll(car)});
        }
        return path;
    };
    const std::vector<Sample> right = run(2048);
    const std::vector<Sample> left = run(-2048);
    ASSERT_EQ(right.size(), left.size());
    EXPECT_GT(std::fabs(right.back().yaw), 0.5f);
    for (std::size_t i = 0; i < right.size(); ++i) {
        ASSERT_NEAR(right[i].position.x, left[i].position.x, 0.01f) << i;
        ASSERT_NEAR(right[i].position.y, -left[i].position.y, 0.01f) << i;
        ASSERT_NEAR(right[i].position.z, left[i].position.z, 0.01f) << i;
        ASSERT_NEAR(right[i].yaw, -left[i].yaw, 0.001f) << i;
        ASSERT_NEAR(right[i].roll, -left[i].roll, 0.001f) << i;
    }
}

TEST_F(CarPhysicsTest, SlowTurnFollowsTheSteeringGeometry)
{
    CarState& car = OnFlatRoad();
    car.ctl_gear = 0;
    test::Drive(car, kStepsPerSecond);
    test::SetRolling(car, 10.0f);
    car.ctl_steer = 1024;
    ASSERT_TRUE(DriveSoundly(car, kStepsPerSecond));
    // Quarter lock gives δ = max_steer/4. The expected yaw rate is v·tan δ / 7.85, which the next
    // line pins at 0.0189 × speed; the measured rate may be off by 25%.
    const float wheelAngle = 1024.0f / 4096.0f * car.max_steer;
    const float expected = car.speed * std::tan(wheelAngle) / 7.85f;
    EXPECT_NEAR(expected, 0.189f * car.speed / 10.0f, 0.002f);
    EXPECT_NEAR(car.ang_vel.z, expected, expected * 0.25f);
}

TEST_F(CarPhysicsTest, FullBrakeStopsOnTheFrontAxle)
{
    CarState& car = OnFlatRoad(kRunStart);
    car.ctl_gear = 0;
    test::Drive(car, kStepsPerSecond);
    test::SetRolling(car, 100.0f);
    car.ctl_brake = 4096;
    const Vec3 start = car.position;
    float previous = car.speed;
    int steps = 0;
    while (car.speed > 1.0f) {
        // The brake must stop the car below 1 ft/s within 30 s. Speed may never rise, and the rear
        // wheels may never take brake torque.
        ASSERT_LT(++steps, 30 * kStepsPerSecond);
        ASSERT_TRUE(DriveSoundly(car, 1));
        ASSERT_LE(car.speed, previous) << "at t = " << car.sim_time;
        ASSERT_EQ(car.brake_torque[2], 0.0f);
        ASSERT_EQ(car.brake_torque[3], 0.0f);
        previous = car.speed;
    }
    const float distance = Horizontal(car.position, start);
    EXPECT_GE(distance, 58.0f);
    EXPECT_LE(distance, 125.0f);
}

TEST_F(CarPhysicsTest, RollsDownATenPercentSlope)
{
    LoadRoad(TrackBuilder().Slope(-10.0));
    // Pitched down the slope: forward (1, 0, 0.1) and down (-0.1, 0, 1), normalised.
    const float c = 1.0f / std::sqrt(1.01f);
    const float s = 0.1f * c;
    const float pitched[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    const float x = 100.0f;
    // The car starts at x = 100, where the road's height is 0.1x. Its rest offset is applied along
    // the pitched down axis (s, 0, c).
    CarState& car =
        test::SettledCar({x + s * kRestHeight, 0.0f, 0.1f * x + c * kRestHeight}, pitched);
    car.ctl_gear = 0;
    test::SetRolling(car, 5.0f);
    test::Drive(car, kStepsPerSecond);
    const float before = car.speed;
    ASSERT_TRUE(DriveSoundly(car, kStepsPerSecond));
    const float measured = car.speed - before;
    // At a speed of about 6 ft/s, gravity along the slope gives 32.2 × 0.0995 ≈ 3.204.
    // Deceleration takes off about 0.962, leaving 2.24 ft/s per second.
    const float expected = 32.2f * s - Deceleration(0.5f * (before + car.speed));
    EXPECT_NEAR(expected, 2.24f, 0.02f);
    EXPECT_NEAR(measured, expected, expected * 0.05f);
}

} // namespace
} // namespace cvn
