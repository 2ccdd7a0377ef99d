/*
 * Builds a car's dynamic state from its level record and placement pose. InitCarDynamics is the
 * entry point. It zeroes the motion and timing, picks the level, and copies that level's
 * parameters through ApplyCarParams, which also sets the collision box, wheel loads, tyre curves,
 * brake limits, drivetrain and steering lock. It then resets the controls, places the car with its
 * wheel and corner points, and clears the contact records and sounds. ApplyCarParams reads
 * car_model and vel, so the vel reset must come before it.
 */
#include "game/race/car/CarSetup.h"

#include "core/GameMatrix.h"
#include "game/race/car/CarLevels.h"
#include "game/race/car/Tyres.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/track/RoadData.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

constexpr float kStartBrakeTorque = 50.0f;
constexpr float kStartDt = 0.0025f;
constexpr float kBoxCornerHeight = -2.0f;
constexpr float kBoxRadiusHeightSquared = 4.0f;
constexpr double kBrakeGripMargin = 1.1;
constexpr double kSteeringLockDegrees = 540.0;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr std::int16_t kStartGearControl = 1;

} // namespace

// The static load follows the lever rule, halved per wheel. For example, with the front axle 5 ft
// ahead and the rear 4 ft behind, the wheelbase is 9 and each front wheel carries 4/9 × weight /
// 2. The curve values start equal to the base values.
void ApplyWheelParams(CarState& car, const Wheel& from, Wheel& to, float other_axle_distance,
                      float wheelbase)
{
    to.radius = from.radius;
    to.slip_stiffness = from.slip_stiffness;
    to.slip_damping = from.slip_damping;
    to.inv_inertia = from.inv_inertia;
    to.cornering = from.cornering;
    to.curve_cornering = from.cornering;
    to.grip = from.grip;
    to.curve_grip = from.grip;
    to.load = other_axle_distance * car.weight / wheelbase * 0.5f;
}

void SetCollisionBox(CarState& car)
{
    const CollisionBox& box = CarCollisionBox(car.car_model);
    // Corners are at the front and rear lengths, ±half width, at z = −2.
    car.hit_box[0] = {box.front, box.half_width, kBoxCornerHeight};
    car.hit_box[1] = {box.front, -box.half_width, kBoxCornerHeight};
    car.hit_box[2] = {-box.rear, box.half_width, kBoxCornerHeight};
    car.hit_box[3] = {-box.rear, -box.half_width, kBoxCornerHeight};
    const float longest = std::max(box.front, box.rear);
    // The distance to the farthest corner, counting the 2 ft height (4 = 2²). For example, front
    // 7, rear 6 and half width 3 give √62 ≈ 7.87.
    car.bound_radius =
        std::sqrt(longest * longest + box.half_width * box.half_width + kBoxRadiusHeightSquared);
}

void SteeringSetup(CarState& car)
{
    // 540 degrees of steering wheel divided by the ratio, in radians. For example, a ratio of 15
    // gives 36 degrees, about 0.628 rad.
    car.max_steer = static_cast<float>(kSteeringLockDegrees / car.steer_ratio * kDegreesToRadians);
}

void ApplyCarParams(CarState& car, const CarLevel& level)
{
    car.mass = level.mass;
    car.inv_mass = 1.0f / car.mass;
    car.weight = car.mass * kGravity;
    for (int i = 0; i < 3; ++i) {
        car.inertia[i] = level.inertia[i];
        car.inv_inertia[i] = 1.0f / level.inertia[i];
    }
    car.drag_coeff = level.drag_coeff;
    car.rolling_resistance = level.rolling_resistance;
    car.wheelbase = level.wheel_offset[0].x - level.wheel_offset[2].x;

    SetCollisionBox(car);

    for (int i = 0; i < kWheelCount; ++i) {
        car.wheel_offset[i] = level.wheel_offset[i];
    }
    // Each wheel carries the share of the weight that the other axle's distance gives it.
    const float otherAxle[kWheelCount] = {-level.wheel_offset[2].x, -level.wheel_offset[3].x,
                                          level.wheel_offset[0].x, level.wheel_offset[1].x};
    for (int i = 0; i < kWheelCount; ++i) {
        ApplyWheelParams(car, level.wheels[i], car.wheels[i], otherAxle[i], car.wheelbase);
        ComputeTyreCurve(car.wheels[i]);
        // The static deflection is the load over the spring rate, negated.
        car.static_deflection[i] = -car.wheels[i].load / level.spring[i];
    }
    // The rear wheel spin matches the current forward speed; InitCarDynamics has already zeroed
    // vel.
    car.wheels[3].spin = car.vel.x / car.wheels[3].radius;

    for (int i = 0; i < kWheelCount; ++i) {
        car.spring[i] = level.spring[i];
        car.damp_bump[i] = level.damp_bump[i];
        car.damp_rebound[i] = level.damp_rebound[i];
        car.susp_comp[i] = 0.0f;
        car.wheel_vel[i] = {};
    }

    const double share = level.front_brake_share;
    for (int i = 0; i < kWheelCount; ++i) {
        // Each wheel's half of its axle's braking at the tyre's grip.
        const double most =
            static_cast<double>(car.wheels[i].curve_grip) * car.weight * kBrakeGripMargin * 0.5;
        // Front wheels get the full limit. Rear wheels are scaled by (1 − share)/share, so the
        // front-to-rear ratio is share to 1 − share. For example, a share of 0.6 gives the rear
        // 0.4/0.6 ≈ 0.667 of the front.
        car.max_brake_torque[i] = static_cast<float>(i < 2 ? most : (1.0 - share) * most / share);
    }

    car.engine_inv_inertia = 1.0f / level.engine_inertia;
    car.final_drive = level.final_drive;
    // Half of one rear wheel's inverse inertia.
    car.wheel_inv_inertia = car.wheels[2].inv_inertia * 0.5f;
    car.rear_average = level.rear_average;
    car.limited_slip = level.limited_slip;
    std::copy(std::begin(level.gear_torque_scale), std::end(level.gear_torque_scale),
              car.gear_torque_scale);
    std::copy(std::begin(level.gear_ratios), std::end(level.gear_ratios), car.gear_ratios);
    car.torque_table = level.torque_table;
    car.torque_table_rough = level.torque_table_rough;
    car.rpm_column = level.rpm_column;
    car.top_gear = level.top_gear;
    car.upshift_speed = level.upshift_speed;
    car.downshift_speed = level.downshift_speed;
    car.anti_roll = level.anti_roll;
    car.steer_ratio = level.steer_ratio;

    SteeringSetup(car);
    car.clutch_max_torque = level.clutch_max_torque;

    // Gravity in world axes is the weight along z. ForceSum turns it into body axes each step.
    car.gravity_world = {0.0f, 0.0f, car.weight};
    car.ctl_gear = 0;
    car.gear = 0;
    car.gear_request = 0;
    car.auto_shift = 1;
    car.inv_dt = 0.0f;
    car.step_dt = 0.0f;
    car.gravity_body = {};
    car.extra_torque = {};
    car.brake = 0.0f;
    car.engine_torque = 0.0f;
    car.drive_torque = 0.0f;
    car.drive_inv_inertia = 0.0f;
    car.rear_spin = 0.0f;
    car.throttle_enabled = 0;
    car.idle_drive = 0;
    car.clutch_torque = 0.0f;
    car.driveline_speed = 0.0f;
    car.gear_ratio_now = 0.0f;
    car.total_ratio = 0.0f;
    car.drag_force = {};
    for (Vec3& force : car.tyre_force) {
        force = {};
    }
}

void ResetControls(CarState& car)
{
    car.ctl_steer = 0;
    car.ctl_clutch = 0;
    car.ctl_brake = 0;
    // Controls restart with gear word 1.
    car.ctl_gear = kStartGearControl;
}

void PlaceFromPose(CarState& car)
{
    // The float orientation comes from the pose, and its fixed copy is rebuilt from it.
    std::copy(std::begin(car.place_orient), std::end(car.place_orient), car.orient_frame.m);
    FrameFloatToFixed(car.orient_frame);
    const float* orient = Orient(car);
    car.position = car.place_base + MultiplyMatrix(orient, car.place_offset);
    // The coarse accumulators take the whole position and the fine parts restart at 0, matching
    // the split used by IntegrateStep.
    const float axes[3] = {car.position.x, car.position.y, car.position.z};
    for (int axis = 0; axis < 3; ++axis) {
        car.position_acc[axis][0] = axes[axis];
        car.position_acc[axis][1] = 0.0f;
    }
    car.link_pos = car.position;
    for (int i = 0; i < kWheelCount; ++i) {
        car.susp_comp[i] = 0.0f;
        car.wheel_drop[i] = 0.0f;
        car.surface_class[i] = kSurfaceInAir;
        car.surface_type[i] = kSurfaceInAir;
        car.surface_speed[i] = 0;
        car.surface_sound[i] = 0;
        car.surface_extra[i] = 0;
        // Wheel points use the unraised offsets because every drop was just zeroed.
        car.wheel_world[i] = car.position + MultiplyMatrix(orient, car.wheel_offset[i]);
        car.hit_box_world[i] = car.position + MultiplyMatrix(orient, car.hit_box[i]);
    }
}

void ResetContacts(CarState& car)
{
    car.contact_force_max = {};
    car.contact_force_min = {};
    car.collision_force_max = {};
    car.collision_force_min = {};
    car.collision_force = {};
    for (int i = 0; i < kWheelCount; ++i) {
        car.contact_force[i] = {};
        car.road_node[i] = RoadRootNode();
    }
}

void InitCarDynamics(CarState& car)
{
    car.brake_torque[0] = 0.0f;
    car.brake_torque[1] = 0.0f;
    // Only the rear wheels start with brake torque, at 50.
    car.brake_torque[2] = kStartBrakeTorque;
    car.brake_torque[3] = kStartBrakeTorque;
    car.dt = kStartDt;
    car.sim_time = 0.0f;
    car.air_time = 0.0f;
    car.next_shift_time = 0.0f;
    car.bump_level = 0;
    car.bump_heard = 0;
    car.engine_speed = 0.0f;
    car.force = {};
    car.torque = {};
    car.accel = {};
    car.ang_accel = {};
    car.ang_vel = {};
    car.vel = {};

    // A zero-angle frame, which PlaceFromPose replaces with the placement orientation.
    FrameFromAngles(0, 0, 0, car.orient_frame);

    // Levels below 1 use record 0; others keep their low two bits. For example, level 6 uses
    // record 2.
    car.level = static_cast<std::int16_t>(car.level < 1 ? 0 : car.level & 3);
    ApplyCarParams(car, gCarLevels[car.level]);

    ResetControls(car);
    PlaceFromPose(car);
    ResetContacts(car);
    car.crashed = 0;
    car.accel_filter = 0.0f;

    // Every car's sounds are reset; effect sounds are reset only for the local car.
    ResetCarSounds(car.slot);
    if (car.slot == gLocalSlot) {
        ResetEffectSounds();
    }
}

} // namespace cvn
