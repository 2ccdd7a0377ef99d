// Engine torque tables, the automatic gearbox, the clutch and the share of the
// drive torque between the rear wheels.

#include "RaceTestSupport.h"

#include "game/race/car/CarSetup.h"
#include "game/race/car/Drivetrain.h"
#include "game/race/car/TorqueTables.h"
#include "game/race/records/RaceState.h"

namespace cvn {
namespace {

class DrivetrainTest : public test::RaceTest
{
protected:
    DrivetrainTest()
    {
        InitCarDynamics(car_);
        car_.dt = 0.005f;
    }

    CarState& car_ = gCarState[0];
};

TEST(Lerp16, DividesTowardZero)
{
    EXPECT_EQ(Lerp16(0, -10, 1, 3), -3); // floor would give -4
    EXPECT_EQ(Lerp16(10, 0, 1, 3), 7);
    EXPECT_EQ(Lerp16(259, 300, 13, 14), 297);
    EXPECT_EQ(Lerp16(5, 9, 3, 0), 5);
}

TEST(TorqueLookup, TableCases)
{
    struct Case
    {
        std::int16_t rpm;
        std::int16_t throttle;
        bool enabled;
        std::int16_t idle;
        std::int16_t torque;
    };
    const Case cases[] = {
        {499, 0, true, 0, -74}, // -499 x 75 / 500 toward zero
        {0, 0, true, 0, 0},         {250, 0, true, 1, 75},
        {600, 100, false, 0, -75}, // engine not following the pedal
        {700, 0, true, 1, 75},      {700, 0, true, 0, 24},
        {4600, 128, true, 0, 297},  {5000, 64, true, 0, 111},
        {-500, 0, true, 1, 115},    {-500, 0, true, 0, 40},
        {-1000, 0, true, 0, 80},    {-1001, 0, true, 0, 70},
        {-1500, 90, true, 1, 70},   {11500, 128, true, 0, -61},
        {12650, 128, true, 0, -80}, {30000, 70, true, 0, -80}, // last column pair, f = 1149
        {4600, -500, true, 0, -70},                            // a pedal below 0 reads as 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TorqueLookup(c.rpm, c.throttle, c.enabled, c.idle, kRoadTorqueTable), c.torque)
            << "rpm " << c.rpm << " throttle " << c.throttle;
    }
}

TEST_F(DrivetrainTest, AutomaticClutchCapacity)
{
    struct Case
    {
        float engine_speed;
        float capacity;
    };
    // The driveline stands still, so x = engine speed and the clutch slips at its capacity.
    const Case cases[] = {{157.08f, 0.0f}, {235.62f, 300.0f}, {314.16f, 600.0f}, {100.0f, 0.0f}};
    for (const Case& c : cases) {
        car_.gear = 1;
        car_.total_ratio = 3.1f * 3.3f;
        car_.rear_spin = 0.0f;
        car_.engine_speed = c.engine_speed;
        car_.engine_torque = 0.0f;
        ClutchStep(car_);
        EXPECT_NEAR(car_.clutch_torque, c.capacity, 0.01f) << c.engine_speed;
    }
    // A driveline more than 100 rpm ahead of the engine closes the clutch fully.
    car_.engine_speed = 0.0f;
    car_.rear_spin = 10.0f;
    ClutchStep(car_);
    EXPECT_NEAR(car_.clutch_torque, -600.0f, 1e-3f);
}

TEST_F(DrivetrainTest, ManualClutchCapacity)
{
    car_.auto_shift = 0;
    struct Case
    {
        float pedal;
        float capacity;
    };
    const Case cases[] = {{-0.1f, 600.0f}, {0.0f, 600.0f}, {0.4f, 300.0f}, {0.9f, 0.0f}};
    for (const Case& c : cases) {
        car_.gear = 1;
        car_.total_ratio = 10.0f;
        car_.rear_spin = 0.0f;
        car_.engine_speed = 300.0f;
        car_.engine_torque = 0.0f;
        car_.clutch = c.pedal;
        ClutchStep(car_);
        EXPECT_NEAR(car_.clutch_torque, c.capacity, 1e-3f) << c.pedal;
    }
}

TEST_F(DrivetrainTest, StartGearFollowsTheRearWheels)
{
    struct Case
    {
        float rear_spin;
        std::int16_t gear;
    };
    const Case cases[] = {{30.0f, 1}, {80.0f, 2}, {200.0f, 4}};
    for (const Case& c : cases) {
        car_.gear = 0;
        car_.gear_request = 1;
        car_.accelerator = 1.0f;
        car_.rear_spin = c.rear_spin;
        car_.engine_speed = 0.0f;
        AutoShift(car_);
        EXPECT_EQ(car_.gear, c.gear) << c.rear_spin;
    }
    car_.gear_request = -1;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, -1);
}

TEST_F(DrivetrainTest, NoTwoShiftsWithinOneSecond)
{
    car_.gear = 1;
    car_.gear_request = 1;
    car_.accelerator = 1.0f;
    car_.engine_speed = 700.0f; // above the 662.352 rad/s upshift speed
    car_.sim_time = 0.5f;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, 2);
    EXPECT_FLOAT_EQ(car_.next_shift_time, 1.5f);
    car_.sim_time = 1.5f;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, 2);
    car_.sim_time = 1.51f;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, 3);
    // Down below 429.351 rad/s the gearbox shifts down, again a second apart.
    car_.engine_speed = 100.0f;
    car_.sim_time = 2.0f;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, 3);
    car_.sim_time = 2.52f;
    AutoShift(car_);
    EXPECT_EQ(car_.gear, 2);
}

TEST_F(DrivetrainTest, NeutralDecouplesTheRearAxle)
{
    car_.auto_shift = 0;
    car_.ctl_gear = 0;
    car_.gear = 0;
    car_.engine_speed = 100.0f;
    car_.accelerator = 1.0f;
    car_.throttle_enabled = 1;
    car_.wheels[2].spin = 40.0f;
    car_.wheels[3].spin = 40.0f;
    DrivetrainStep(car_);
    EXPECT_EQ(car_.drive_torque, 0.0f);
    EXPECT_EQ(car_.clutch_torque, 0.0f);
    EXPECT_FLOAT_EQ(car_.driveline_speed, 100.0f);
    // 955 rpm, full pedal: the torque table's column 0..1 at row 8..9 times 1.8.
    EXPECT_NEAR(car_.engine_speed, 100.0f + car_.engine_torque * 2.5f * 0.005f, 1e-4f);
    EXPECT_GT(car_.engine_torque, 0.0f);
    EXPECT_FLOAT_EQ(car_.drive_inv_inertia, car_.wheel_inv_inertia);
    EXPECT_FLOAT_EQ(car_.wheels[2].inv_inertia, 0.1f);
    EXPECT_FLOAT_EQ(car_.rear_spin, 40.0f);
}

TEST_F(DrivetrainTest, EngineTorqueFactors)
{
    car_.throttle_enabled = 1;
    car_.accelerator = 1.0f;
    car_.engine_speed = 4600.5f / 9.549296585513721f; // 4600 rpm
    car_.gear = 1;
    car_.auto_shift = 0;
    EngineTorque(car_);
    EXPECT_NEAR(car_.engine_torque, 297.0f * 1.8f, 1e-3f);
    // The automatic gearbox gives up 7.5 % below top gear.
    car_.auto_shift = 1;
    EngineTorque(car_);
    EXPECT_NEAR(car_.engine_torque, 297.0f * 1.8f * 0.925f, 1e-3f);
    car_.gear = 4;
    EngineTorque(car_);
    EXPECT_NEAR(car_.engine_torque, 297.0f * 1.8f, 1e-3f);
    // Both rear wheels off the road above 40 ft/s: the rough table at 1.3.
    car_.surface_type[2] = 1;
    car_.surface_type[3] = 1;
    car_.speed = 41.0f;
    EngineTorque(car_);
    EXPECT_NEAR(car_.engine_torque, 150.0f * 1.3f, 1e-3f);
    // 40000 rpm does not fit 16 bits: it reads as the fastest, not wrapped backwards.
    car_.surface_type[2] = 0;
    car_.engine_speed = 40000.0f / 9.549296585513721f;
    EngineTorque(car_);
    EXPECT_NEAR(car_.engine_torque, -80.0f * 1.8f, 1e-3f);
}

TEST_F(DrivetrainTest, AGearOutsideReverseToFourthHasNoRatio)
{
    car_.auto_shift = 0;
    car_.gear = 7;
    car_.engine_speed = 50.0f;
    DrivetrainStep(car_);
    EXPECT_EQ(car_.gear_ratio_now, 0.0f);
    EXPECT_EQ(car_.drive_torque, 0.0f);
}

TEST_F(DrivetrainTest, DriveTorqueShare)
{
    struct Case
    {
        float f2;
        float f3;
        float brake2;
        float brake3;
    };
    // Drive torque 135 ft*lb (below); the rear brakes start at 10 each.
    const Case cases[] = {
        {-1000.0f, -500.0f, 90.0f, 45.0f}, // loaded: shared by the vertical forces
        {10.0f, -600.0f, 0.0f, 135.0f},    // wheel 2 unloaded
        {-600.0f, 10.0f, 135.0f, 0.0f},    // wheel 3 unloaded
        {-200.0f, -200.0f, 77.5f, 77.5f},  // rear light: half each on top of the brakes
    };
    for (const Case& c : cases) {
        car_.tyre_force[2].z = c.f2;
        car_.tyre_force[3].z = c.f3;
        car_.brake_torque[2] = 10.0f;
        car_.brake_torque[3] = 10.0f;
        // First gear of ratio 1 with the clutch closed and locked at rest: the
        // axle gets the idle torque 75 x 1.8.
        car_.auto_shift = 0;
        car_.gear = 1;
        car_.gear_ratios[2] = 1.0f;
        car_.final_drive = 1.0f;
        car_.engine_speed = 0.0f;
        car_.wheels[2].spin = 0.0f;
        car_.wheels[3].spin = 0.0f;
        car_.clutch = -1.0f;
        car_.idle_drive = 1;
        DrivetrainStep(car_);
        ASSERT_NEAR(car_.drive_torque, 135.0f, 1e-3f);
        EXPECT_NEAR(car_.brake_torque[2], c.brake2, 1e-3f) << c.f2 << ", " << c.f3;
        EXPECT_NEAR(car_.brake_torque[3], c.brake3, 1e-3f) << c.f2 << ", " << c.f3;
    }
}

} // namespace
} // namespace cvn
