// The car step's rules one at a time: the crash tests, the roll-over and
// bottoming rules, the bump grades, the brake pedal and the brake's share by
// wheel spin, the drag and the turning torques, and car-to-car contact with
// the damage it does.

#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "game/race/car/CarCollisions.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/records/RaceState.h"

#include <cmath>

namespace cvn {
namespace {

using fixtures::TrackBuilder;

using test::kUpsideDown;

// Pulls one two-bit damage level out of the packed state bits. The tests read levels at shifts 22,
// 24, 26, 28 and 30; for example, bits 2U << 28 read at shift 28 give 2.
std::uint32_t Panel(std::uint32_t bits, int shift)
{
    return (bits >> shift) & 3U;
}

// The caller must pass nine floats. They are copied in order into the car's orientation frame.
void SetOrient(CarState& car, const float m[9])
{
    std::copy(m, m + 9, car.orient_frame.m);
}

class CarLimitsTest : public test::RaceTest
{
protected:
    // Each call overwrites the whole slot in gCarState and returns a reference into it, so calling
    // it again for the same slot wipes the car from the earlier call. The limit of 390000 is the
    // value the filtered-force cases sit on either side of.
    CarState& Car(int slot = 0)
    {
        gCarState[slot] = CarState{};
        CarState& car = test::CarAtRest(slot);
        car.crash_accel_limit = 390000;
        return car;
    }
};

TEST_F(CarLimitsTest, CrashTests)
{
    struct Case
    {
        const char* what;
        Vec3 vel;
        float yawRate;
        float force;
        bool crashed;
    };
    // The velocity rule sums the three components and compares the sum by magnitude: 300 + 50 + 51
    // = 401 crashes, 399 does not, and −401 crashes too. The yaw limit lies between 9.9 and 10.1
    // in both directions. For force, 780002 × 0.5 = 390001 crashes but exactly 390000 does not, so
    // the test is strictly greater than the limit.
    const Case cases[] = {
        {"velocity sum 401", {300.0f, 50.0f, 51.0f}, 0.0f, 0.0f, true},
        {"velocity sum 399", {300.0f, 50.0f, 49.0f}, 0.0f, 0.0f, false},
        {"velocity sum -401", {-401.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true},
        {"yaw 10.1", {}, 10.1f, 0.0f, true},
        {"yaw -10.1", {}, -10.1f, 0.0f, true},
        {"yaw 9.9", {}, 9.9f, 0.0f, false},
        // The filter takes half of the force at a 10 ms step.
        {"filtered force 390001", {}, 0.0f, 780002.0f, true},
        {"filtered force 390000", {}, 0.0f, 780000.0f, false},
        {"filtered force -390001", {}, 0.0f, -780002.0f, true},
    };
    for (const Case& c : cases) {
        CarState& car = Car();
        // With a 10 ms step the filter takes half the force, as the force cases assume.
        car.dt = 0.01f;
        car.vel = c.vel;
        car.ang_vel.z = c.yawRate;
        car.force = {c.force, 0.0f, 0.0f};
        CarLimits(car);
        EXPECT_EQ(car.crashed != 0, c.crashed) << c.what;
        // A crash leaves the filter at zero; otherwise it holds half the force, e.g. 780000 gives
        // 390000.
        if (c.force != 0.0f) {
            EXPECT_EQ(car.accel_filter, c.crashed ? 0.0f : c.force * 0.5f) << c.what;
        }
    }
}

TEST_F(CarLimitsTest, RollOverNeedsEveryWheelOnARoad)
{
    // −1 keeps all four wheels on surface type 1. 2 puts wheel 2 on type 6, the surface the
    // falling test finds with no road below.
    for (const std::int32_t inAir : {-1, 2}) {
        CarState& car = Car();
        SetOrient(car, kUpsideDown);
        // An identity road frame makes the upside-down orientation upside down relative to the
        // road too.
        SetFrameIdentity(car.road_frame[0]);
        for (std::int32_t& type : car.surface_type) {
            type = 1;
        }
        if (inAir >= 0) {
            car.surface_type[inAir] = 6;
        }
        CarLimits(car);
        const bool rolls = inAir < 0;
        EXPECT_EQ(car.crashed != 0, rolls) << inAir;
        EXPECT_EQ(car.rolled != 0, rolls) << inAir;
        // When the roll-over rule fires, it sets the top panel at shift 22 straight to level 3.
        EXPECT_EQ(Panel(car.state_bits, 22), rolls ? 3U : 0U) << inAir;
    }
}

TEST_F(CarLimitsTest, UpsideDownOnTheRoadCrashesAndRollsAtOnce)
{
    LoadRoad(TrackBuilder().FlatSquare());
    // Lying on its roof with the box corners 0.1 ft above the road.
    CarState& car = test::SettledCar({0.0f, 0.0f, -2.1f}, kUpsideDown);
    // Here the top panel reads 1, not the rule's 3. The dent comes from the roof touching down,
    // not from the roll-over rule.
    test::Drive(car, 1);
    EXPECT_EQ(car.crashed, 1);
    EXPECT_EQ(car.rolled, 1);
    EXPECT_EQ(Panel(car.state_bits, 22), 1U);
    // It bounces on its roof; the next touch-down dents the top panel again,
    // and no later one takes it past 2.
    test::Drive(car, 50);
    // Level 2 after fifty more steps matches the bounce described above. The existing comment says
    // no later touch-down raises it further.
    EXPECT_EQ(Panel(car.state_bits, 22), 2U);
    EXPECT_EQ(car.rolled, 1);
    // Its wheels hang in the air, so the roll-over rule itself never fires.
    EXPECT_EQ(car.surface_type[0], 6);
}

TEST_F(CarLimitsTest, BumpGradeWaitsForTheSoundDriver)
{
    // Only the slot named by gLocalSlot gets a bump grade, as slot 1 shows below.
    gLocalSlot = 0;
    CarState& car = Car();
    // A 1.5 drop on wheel 2 grades as level 2 with pan 0xC0. The later 2.0 drop on wheel 0 gives
    // level 3 with pan 0x40, so the pan follows which wheel dropped.
    car.wheel_drop[2] = 1.5f;
    CarLimits(car);
    EXPECT_EQ(car.bump_level, 2);
    EXPECT_EQ(car.bump_pan, 0xC0);
    car.wheel_drop[2] = 0.0f;
    car.wheel_drop[0] = 2.0f;
    CarLimits(car);
    EXPECT_EQ(car.bump_level, 2) << "held until taken over";
    // Setting bump_heard to the pending level 2 releases the hold, so the new grade of 3 can
    // replace it.
    car.bump_heard = 2;
    CarLimits(car);
    EXPECT_EQ(car.bump_level, 3);
    EXPECT_EQ(car.bump_pan, 0x40);

    CarState& other = Car(1);
    other.wheel_drop[2] = 1.5f;
    CarLimits(other);
    EXPECT_EQ(other.bump_level, 0) << "only the local car is graded";
}

TEST_F(CarLimitsTest, BrakePedal)
{
    CarState& car = Car();
    car.step_dt = 0.01f;
    // 4080 saturates to a full 1.0 brake, while 4000 gives the linear 4000/4096.
    car.ctl_brake = 4080;
    CarInputs(car);
    EXPECT_EQ(car.brake, 1.0f);
    car.ctl_brake = 4000;
    CarInputs(car);
    EXPECT_FLOAT_EQ(car.brake, 4000.0f / 4096.0f);

    // A finished car brakes by itself: 1 - 0.99^2 after 10 ms.
    car.brake = 0.0f;
    car.accelerator = 1.0f;
    gCarView[0].finished = 1;
    CarInputs(car);
    EXPECT_NEAR(car.brake, 0.0199f, 1e-6f);
    // A finished car is also forced into full clutch with the throttle shut.
    EXPECT_EQ(car.clutch, 1.0f);
    EXPECT_EQ(car.accelerator, 0.0f);
    gCarView[0].finished = 0;
    car.brake = 0.0f;
    // Time running out ramps the brake much more slowly than finishing: 1 − 0.999² ≈ 0.002 after
    // 10 ms.
    gTimeUp = 1;
    CarInputs(car);
    EXPECT_NEAR(car.brake, 1.0f - 0.999f * 0.999f, 1e-6f);
}

TEST_F(CarLimitsTest, BrakeShareByWheelSpin)
{
    struct Case
    {
        float spin;
        float share;
    };
    // The share is spin/10 clamped to ±1, with its magnitude held at least 0.2. The sign is
    // positive only for spin above zero. For example, 5 gives 0.5, 1 gives 0.2, 0 gives −0.2 and
    // −20 gives −1.
    const Case cases[] = {{20.0f, 1.0f},  {10.0f, 1.0f},  {5.0f, 0.5f},    {2.0f, 0.2f},
                          {1.0f, 0.2f},   {1e-6f, 0.2f},  {0.0f, -0.2f},   {-1.0f, -0.2f},
                          {-2.0f, -0.2f}, {-5.0f, -0.5f}, {-10.0f, -1.0f}, {-20.0f, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BrakeSpinFactor(c.spin), c.share) << c.spin;
    }
    // Wheel 0 stands still and wheel 1 spins at 30, so their shares are 0.2 and −1 of each wheel's
    // maximum torque. Wheel 2 gets no brake torque at all.
    CarState& car = Car();
    car.step_dt = 0.005f;
    car.ctl_brake = 4096;
    car.wheels[0].spin = 0.0f;
    car.wheels[1].spin = 30.0f;
    CarInputs(car);
    // Braking a wheel at a standstill turns it forward.
    EXPECT_NEAR(car.brake_torque[0], 0.2f * car.max_brake_torque[0], 0.01f);
    EXPECT_NEAR(car.brake_torque[1], -car.max_brake_torque[1], 0.01f);
    EXPECT_EQ(car.brake_torque[2], 0.0f);
}

TEST_F(CarLimitsTest, DragPushesForwardAtAStandstill)
{
    struct Case
    {
        float vx;
        float drag;
    };
    // Going forward, the drag matches 0.0087 v² + 105 against the motion: 10 ft/s gives 0.87 + 105
    // = 105.87, and 100 ft/s gives 87 + 105 = 192. At zero and in reverse, a constant +45 replaces
    // the −105, so −10 ft/s gives 45 + 0.87.
    const Case cases[] = {{0.0f, 45.0f}, {10.0f, -105.87f}, {-10.0f, 45.87f}, {100.0f, -192.0f}};
    for (const Case& c : cases) {
        CarState& car = Car();
        car.sim_time = 1.0f;
        car.vel = {c.vx, 0.0f, 0.0f};
        ForceStage(car);
        EXPECT_NEAR(car.drag_force.x, c.drag, 0.01f) << c.vx;
    }
    CarState& car = Car();
    car.sim_time = 1.0f;
    // With full_stop set, the drag is −300 times the velocity: (3, 4) becomes (−900, −1200).
    car.full_stop = 1;
    car.vel = {3.0f, 4.0f, 0.0f};
    ForceStage(car);
    EXPECT_NEAR(car.drag_force.x, -900.0f, 0.01f);
    EXPECT_NEAR(car.drag_force.y, -1200.0f, 0.01f);
}

TEST_F(CarLimitsTest, CornerForcesTurnAboutTheWheelPointsAtCentreHeight)
{
    CarState& car = Car();
    car.contact_force[0] = {0.0f, 1000.0f, -1000.0f};
    TorqueSum(car);
    // Arm (3.925, 2.75, 0): no roll from the sideways push.
    EXPECT_NEAR(car.torque.x, -2750.0f, 0.01f);
    EXPECT_NEAR(car.torque.y, 3925.0f, 0.01f);
    EXPECT_NEAR(car.torque.z, 3925.0f, 0.01f);
}

TEST_F(CarLimitsTest, ReversingIntoAWallTurnsTheCarByItsSteering)
{
    // Backing at 4 ft/s into a −500 push on wheel 1 gives a fixed ±90000 yaw torque, with the sign
    // taken from the steering. At 6 ft/s there is none, so the rule's speed limit lies between 4
    // and 6.
    for (const float steer : {0.1f, -0.1f}) {
        CarState& car = Car();
        car.vel = {-4.0f, 0.0f, 0.0f};
        car.speed = 4.0f;
        car.steer_angle = steer;
        car.contact_force[1] = {-500.0f, 0.0f, 0.0f};
        ExtraTorque(car);
        EXPECT_EQ(car.extra_torque.z, steer > 0.0f ? 90000.0f : -90000.0f);
    }
    CarState& car = Car();
    car.vel = {-6.0f, 0.0f, 0.0f};
    car.speed = 6.0f;
    car.steer_angle = 0.1f;
    car.contact_force[1] = {-500.0f, 0.0f, 0.0f};
    ExtraTorque(car);
    EXPECT_EQ(car.extra_torque.z, 0.0f);
}

class CarContactTest : public CarLimitsTest
{
protected:
    // Two live, solid cars with identity poses at a and b.
    void TwoCars(const Vec3& a, const Vec3& b)
    {
        // Car() resets both slots first, and gCarCount limits the contact scan to these two.
        const Vec3 at[2] = {a, b};
        for (int slot = 0; slot < 2; ++slot) {
            CarState& car = Car(slot);
            car.live = 1;
            car.solid = 1;
            car.render_pos = at[slot];
            SetIdentityOrient(car.render_orient);
            car.active_car = static_cast<std::int16_t>(slot);
        }
        gCarCount = 2;
    }
    // Writes a row-major 3×3 identity into the nine floats.
    static void SetIdentityOrient(float m[9])
    {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, m);
    }
};

TEST_F(CarContactTest, CoincidentCarsArePushedApartSideways)
{
    // Cars on the same spot are pushed 100000 apart along y in opposite directions. Each car dents
    // a different front panel: shift 28 on car 0 and shift 30 on car 1.
    TwoCars({5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 0.0f});
    CarCollisions(gCarState[0]);
    CarCollisions(gCarState[1]);
    EXPECT_NEAR(gCarState[0].collision_force.y, -100000.0f, 0.1f);
    EXPECT_NEAR(gCarState[1].collision_force.y, 100000.0f, 0.1f);
    EXPECT_EQ(gCarState[0].collision_force.x, 0.0f);
    EXPECT_EQ(Panel(gCarState[0].state_bits, 28), 1U) << "front right";
    EXPECT_EQ(Panel(gCarState[1].state_bits, 30), 1U) << "front left";
}

TEST_F(CarContactTest, ACornerInTheCarAheadPushesBack)
{
    // Closing at 20 ft/s gives −80000 on the car behind. At equal speeds the push drops to its
    // floor of 8000. The car ahead gets the same 8000 in the opposite direction.
    TwoCars({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    gCarState[0].link_vel = {20.0f, 0.0f, 0.0f};
    CarCollisions(gCarState[0]);
    EXPECT_NEAR(gCarState[0].collision_force.x, -80000.0f, 0.1f);
    EXPECT_EQ(gCarState[0].collision_force.y, 0.0f);
    // At the same speed the push is the least one, 8000 lb.
    gCarState[0].link_vel = gCarState[1].link_vel;
    CarCollisions(gCarState[0]);
    EXPECT_NEAR(gCarState[0].collision_force.x, -8000.0f, 0.1f);
    // The car ahead is pushed on by the corner that entered it.
    CarCollisions(gCarState[1]);
    EXPECT_NEAR(gCarState[1].collision_force.x, 8000.0f, 0.1f);
}

TEST_F(CarContactTest, GhostsAndFastCarsTakeNoPart)
{
    // A car that is not solid is skipped. A car's own speed above 300 excludes it, while exactly
    // 300 still collides.
    TwoCars({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    gCarState[1].solid = 0;
    CarCollisions(gCarState[0]);
    EXPECT_EQ(gCarState[0].collision_force.x, 0.0f);
    gCarState[1].solid = 1;
    gCarState[0].vel = {300.1f, 0.0f, 0.0f};
    CarCollisions(gCarState[0]);
    EXPECT_EQ(gCarState[0].collision_force.x, 0.0f);
    gCarState[0].vel = {300.0f, 0.0f, 0.0f};
    CarCollisions(gCarState[0]);
    EXPECT_NE(gCarState[0].collision_force.x, 0.0f);
}

TEST_F(CarContactTest, DamageByForceAndDirection)
{
    struct Case
    {
        Vec3 force;
        int shift;
        std::uint32_t level;
    };
    // By magnitude, 40000 starts level 1 and 155000 starts level 2. The direction picks a single
    // panel: −x dents shift 28, +y dents 30 and +x dents 24. A slight +y beside +x moves it to 26,
    // large +z gives 22, and large −z with a slight +x gives 24.
    const Case cases[] = {
        {{-39999.0f, 0.0f, 0.0f}, 28, 0},  {{-40001.0f, 0.0f, 0.0f}, 28, 1},
        {{-154999.0f, 0.0f, 0.0f}, 28, 1}, {{-155001.0f, 0.0f, 0.0f}, 28, 2},
        {{0.0f, 40001.0f, 0.0f}, 30, 1},   {{40001.0f, 0.0f, 0.0f}, 24, 1},
        {{40001.0f, 1.0f, 0.0f}, 26, 1},   {{0.0f, 0.0f, 155001.0f}, 22, 2},
        {{1.0f, 0.0f, -155001.0f}, 24, 2},
    };
    for (const Case& c : cases) {
        CarState& car = Car();
        car.collision_force = c.force;
        CollisionDamage(car);
        EXPECT_EQ(Panel(car.state_bits, c.shift), c.level) << c.force.x << ", " << c.force.y;
        // Only the chosen panel's two bits may change; every other bit stays clear.
        EXPECT_EQ(car.state_bits & ~(3U << c.shift), 0U);
    }
    CarState& car = Car();
    // An existing level 2 is kept even when a weaker hit would grade only 1.
    car.state_bits = 2U << 28;
    car.collision_force = {-50000.0f, 0.0f, 0.0f};
    CollisionDamage(car);
    EXPECT_EQ(Panel(car.state_bits, 28), 2U) << "never lowered";
}

} // namespace
} // namespace cvn
