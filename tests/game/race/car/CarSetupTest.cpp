// Car levels and the car set-up: the level choice, the derived loads, tyre
// curves, brakes and steering, the collision boxes, and the reset of a car's
// dynamics at its placement pose.

#include "RaceTestSupport.h"

#include "core/GameMatrix.h"
#include "game/race/car/CarDistance.h"
#include "game/race/car/CarLevels.h"
#include "game/race/car/CarSetup.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"

#include <cmath>

namespace cvn {
namespace {

// Fixture for the car set-up tests; each test works on the shared global gCarState records rather
// than on a local car.
class CarSetupTest : public test::RaceTest
{
protected:
    // Returns gCarState[slot] with its slot field set and an identity pose. Every call returns the
    // same record, so fields left from an earlier call stay unless InitCarDynamics resets them.
    CarState& Car(int slot = 0)
    {
        CarState& car = gCarState[slot];
        car.slot = static_cast<std::int16_t>(slot);
        test::SetIdentityPose(car);
        return car;
    }
};

TEST_F(CarSetupTest, LevelsBelowOneAreBeginnerAndHigherOnesWrap)
{
    struct Case
    {
        std::int16_t level;
        std::int16_t applied;
        float secondGear;
        float topGearTorque;
    };
    // Each row gives the requested level, the level left in car.level, and that level's
    // gear_ratios[3] and gear_torque_scale[2]. Both -3 and 0 become 0, 6 lands on 2 and 7 on 3.
    const Case cases[] = {{-3, 0, 1.78f, 1.8f}, {0, 0, 1.78f, 1.8f},  {1, 1, 1.78f, 1.825f},
                          {2, 2, 1.77f, 1.85f}, {6, 2, 1.77f, 1.85f}, {7, 3, 1.75f, 1.9f}};
    for (const Case& c : cases) {
        CarState& car = Car();
        car.level = c.level;
        InitCarDynamics(car);
        EXPECT_EQ(car.level, c.applied) << c.level;
        EXPECT_FLOAT_EQ(car.gear_ratios[3], c.secondGear) << c.level;
        EXPECT_FLOAT_EQ(car.gear_torque_scale[2], c.topGearTorque) << c.level;
        // Indexed by the applied level, so gCarLevels[car.level].name is checked against the entry
        // the level maps to.
        const char* const names[] = {"BEGINNER", "ADVANCED", "EXPERT", "EXTREME"};
        EXPECT_STREQ(gCarLevels[car.level].name, names[c.applied]);
    }
}

TEST_F(CarSetupTest, LoadsTyreCurvesBrakesAndSteering)
{
    CarState& car = Car();
    InitCarDynamics(car);
    // Weight 3525 split evenly gives 3525 / 4 = 881.25 on each of the four wheels, so the
    // load-derived values below use 881.25.
    EXPECT_NEAR(car.weight, 3525.0f, 0.01f);
    EXPECT_NEAR(car.wheelbase, 7.85f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(car.wheels[i].load, 881.25f, 0.01f) << i;
    }
    // Front peak slip is 3 × 2.6 × 881.25 / 16000 ≈ 0.4296; the rear wheel's own constants give
    // 0.2313.
    EXPECT_NEAR(car.wheels[0].slide_slip, 3.0f * 2.6f * 881.25f / 16000.0f, 1e-5f);
    EXPECT_NEAR(car.wheels[2].slide_slip, 0.2313f, 1e-4f);
    EXPECT_NEAR(car.wheels[2].c_over_n, 32000.0f / 881.25f, 1e-3f);
    // Only the front wheels get a maximum brake torque; the rear entries stay zero.
    const float brakes[4] = {5040.75f, 5040.75f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(car.max_brake_torque[i], brakes[i], 0.02f) << i;
    }
    EXPECT_NEAR(car.max_steer, 0.58905f, 1e-5f);
    // Static deflection is the wheel load over each axle's rate: 3600 at the front and 4200 at the
    // rear.
    EXPECT_NEAR(car.static_deflection[0], 881.25f / 3600.0f, 1e-5f);
    EXPECT_NEAR(car.static_deflection[2], 881.25f / 4200.0f, 1e-5f);
    EXPECT_FLOAT_EQ(car.engine_inv_inertia, 2.5f);
    EXPECT_FLOAT_EQ(car.wheel_inv_inertia, 0.05f);
    // At the identity pose, all of the weight lies along world z.
    EXPECT_NEAR(car.gravity_world.z, car.weight, 0.0f);
    EXPECT_FLOAT_EQ(car.upshift_speed, 662.352f);
}

TEST_F(CarSetupTest, CollisionBoxByCarModel)
{
    CarState& car = Car();
    car.car_model = 9;
    InitCarDynamics(car);
    EXPECT_NEAR(car.bound_radius, 7.874f, 1e-3f);
    EXPECT_FLOAT_EQ(car.hit_box[0].x, 6.75f);
    EXPECT_FLOAT_EQ(car.hit_box[3].x, -7.0f);
    EXPECT_FLOAT_EQ(car.hit_box[3].z, -2.0f);
    // The attract race's car -1 and anything past 11 take model 0's box.
    for (const std::int16_t model : {std::int16_t{-1}, std::int16_t{12}}) {
        car.car_model = model;
        InitCarDynamics(car);
        EXPECT_FLOAT_EQ(car.hit_box[0].x, 5.75f) << model;
        EXPECT_FLOAT_EQ(car.hit_box[2].x, -6.5f) << model;
        EXPECT_FLOAT_EQ(car.hit_box[1].y, -3.0f) << model;
    }
}

// ApplyCarParams gives wheel 3 a spin equal to vel.x (10). The other wheels keep their earlier 5.
TEST_F(CarSetupTest, OnlyWheelThreeSpinIsReset)
{
    CarState& car = Car();
    for (Wheel& wheel : car.wheels) {
        wheel.spin = 5.0f;
    }
    car.vel = {10.0f, 0.0f, 0.0f};
    ApplyCarParams(car, gCarLevels[0]);
    EXPECT_FLOAT_EQ(car.wheels[3].spin, 10.0f);
    EXPECT_FLOAT_EQ(car.wheels[0].spin, 5.0f);
    EXPECT_FLOAT_EQ(car.wheels[2].spin, 5.0f);
    // The full set-up zeroes the velocity first, so wheel 3 stops.
    InitCarDynamics(car);
    EXPECT_FLOAT_EQ(car.wheels[3].spin, 0.0f);
    EXPECT_FLOAT_EQ(car.wheels[1].spin, 5.0f);
}

TEST_F(CarSetupTest, FreshDynamicsAtThePlacementPose)
{
    // Slot 3 is used, and every field set below holds a non-rest value that the set-up must clear
    // or replace.
    CarState& car = Car(3);
    car.vel = {50, 1, 2};
    car.ang_vel = {1, 1, 1};
    car.crashed = 1;
    car.accel_filter = 1000;
    car.engine_speed = 500;
    car.place_base = {100.0f, 50.0f, -2.0f};
    Vec3 yaw{0.0f, 0.0f, static_cast<float>(std::acos(0.0))};
    EulerToMatrix(car.place_orient, yaw); // a quarter turn to the right
    // The quarter turn carries the 10 ft offset along car x onto world +y, so the car lands at
    // (100, 60) from the base (100, 50).
    car.place_offset = {10.0f, 0.0f, 0.0f};
    InitCarDynamics(car);

    // The reset leaves 50 on the rear brake torques and nothing on the front.
    EXPECT_FLOAT_EQ(car.brake_torque[2], 50.0f);
    EXPECT_FLOAT_EQ(car.brake_torque[0], 0.0f);
    EXPECT_FLOAT_EQ(car.dt, 0.0025f);
    EXPECT_EQ(car.crashed, 0);
    EXPECT_EQ(car.accel_filter, 0.0f);
    EXPECT_EQ(car.engine_speed, 0.0f);
    EXPECT_EQ(car.vel.x, 0.0f);
    EXPECT_EQ(car.ang_vel.z, 0.0f);
    EXPECT_EQ(car.ctl_gear, 1);
    EXPECT_EQ(car.gear, 0);
    EXPECT_EQ(car.auto_shift, 1);

    EXPECT_NEAR(car.position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(car.position.y, 60.0f, 1e-4f);
    EXPECT_NEAR(car.position_acc[1][0], 60.0f, 1e-4f);
    EXPECT_EQ(car.position_acc[1][1], 0.0f);
    EXPECT_NEAR(car.link_pos.y, 60.0f, 1e-4f);
    EXPECT_EQ(car.orient_frame.fixed[3], 16384);
    // Wheel 0 sits 3.925 ft ahead (world +y) and 2.75 ft right (world -x).
    EXPECT_NEAR(car.wheel_world[0].x, 100.0f - 2.75f, 1e-4f);
    EXPECT_NEAR(car.wheel_world[0].y, 60.0f + 3.925f, 1e-4f);
    EXPECT_NEAR(car.hit_box_world[0].z, -2.0f - 2.0f, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        // With no road loaded, each wheel gets surface type and class 6.
        EXPECT_EQ(car.surface_type[i], 6);
        EXPECT_EQ(car.surface_class[i], 6);
        EXPECT_EQ(car.road_node[i], -1); // no road loaded
    }
}

// Once a road is loaded, ResetContacts replaces a stale node (77) with 0, where the test at 116
// left -1 without a road.
TEST_F(CarSetupTest, RoadSearchesStartAtTheRootOfTheLoadedRoad)
{
    fixtures::TrackBuilder track;
    track.FlatSquare();
    WriteTrack(track);
    LoadRoadData("TRACKS/TRACK1");
    CarState& car = Car();
    car.road_node[2] = 77;
    ResetContacts(car);
    EXPECT_EQ(car.road_node[2], 0);
}

TEST_F(CarSetupTest, CarDistanceSquaredReadsThePublishedPosition)
{
    // The point is in render axes, as the car's view record: no turn between them.
    gCarView[4].position = {1.0f, 2.0f, 3.0f};
    // From (1, 2, 3) to (4, 6, 3) the difference is (3, 4, 0), so the squared distance is 9 + 16 =
    // 25.
    const float on[3] = {1.0f, 2.0f, 3.0f};
    const float aside[3] = {4.0f, 6.0f, 3.0f};
    const float origin[3] = {};
    EXPECT_FLOAT_EQ(CarDistanceSquared(4, on), 0.0f);
    EXPECT_FLOAT_EQ(CarDistanceSquared(4, aside), 25.0f);
    gCarView[11].position = {0.0f, 0.0f, 10.0f};
    EXPECT_FLOAT_EQ(CarDistanceSquared(11, origin), 100.0f);
    // Slots 12 and -1 are outside the range that is read, and they return infinity instead of a
    // distance.
    EXPECT_TRUE(std::isinf(CarDistanceSquared(12, origin)));
    EXPECT_TRUE(std::isinf(CarDistanceSquared(-1, origin)));
}

} // namespace
} // namespace cvn
