/*
 * Advances one car by one time step in body axes. CarPhysicsStep runs the stages in a fixed order:
 * inputs become pedals and steering, the crash and roll tests run, the drivetrain turns, the road
 * is found under each wheel and box corner, tyre and drag forces are formed, then forces and
 * torques are summed, turned into accelerations and velocities, and integrated into position and
 * orientation before the gauges are updated. Each stage reads fields left by earlier stages or by
 * the previous step. For example, CarLimits filters car.force from the previous step because
 * ForceSum runs later. CarSettle runs only the set-up, contact and integration stages, so a newly
 * placed car has its wheel points and road contacts found.
 */
#include "game/race/car/CarPhysics.h"

#include "core/FixedFrame.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/Saturate.h"
#include "game/race/car/CarCollisions.h"
#include "game/race/car/CarSetup.h"
#include "game/race/car/Drivetrain.h"
#include "game/race/car/TorqueTables.h"
#include "game/race/car/Tyres.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadQueries.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

// A crash is flagged once the sum of the three body velocity components leaves plus or minus 400.
constexpr float kCrashVelocitySum = 400.0f;
// The gain of the force filter is 50 times dt, capped at 0.5. For example, at dt 0.0025 it is
// 0.125.
constexpr float kFilterGainPerSecond = 50.0f;
constexpr float kMaxFilterGain = 0.5f;
constexpr float kCrashYawRate = 10.0f;
constexpr float kRollOverCosine = -0.7071f;
constexpr float kBottomingSpeed = 100.0f;
constexpr double kFinishedBrakeHold = 0.99;
constexpr double kRaceOverBrakeHold = 0.999;
constexpr double kBrakeStepsPerSecond = 200.0;
constexpr float kFullBrake = 0.99f;
constexpr float kPedalScale = 4096.0f;
constexpr float kDragOffset = 30.0f;
constexpr float kOffRoadDrag = 10.0f;
constexpr float kFullStopForce = 1500.0f;
constexpr float kFullStopSpeed = 1.0f;
constexpr float kReverseTurnTorque = 90000.0f;
constexpr float kReverseTurnSpeed = 5.0f;
constexpr float kLevelYawDamping[4] = {1200.0f, 600.0f, 100.0f, 0.0f};
constexpr float kDroneYawDamping = 100.0f;
constexpr double kStillSpeed = 0.1;
constexpr float kSpeedLimit = 1000.0f;
constexpr float kSuspensionTravel = 3.0f;
constexpr float kSuspensionRateLimit = 40.0f;
constexpr double kTachScale = 0.9;
constexpr std::int16_t kLowestGear = -1;
constexpr std::int16_t kHighestGear = 4;
constexpr std::int16_t kBrakeToRest = 2;
constexpr std::int32_t kCrashLimitScale = 100;
constexpr std::uint32_t kRolledPanel = kPanelLevelMask << kTopPanelShift;
constexpr std::uint32_t kTopPanelStep = 1U << kTopPanelShift;
constexpr std::uint32_t kTopPanelHigh = 2U << kTopPanelShift;
constexpr float kFreeSpinSpeed = 10.0f;
constexpr float kSlowSpinSpeed = 2.0f;
constexpr float kCreepBrakeShare = 0.2f;
constexpr double kSpinBrakeShare = 0.1;

// Bump grades by how far a wheel hangs (ft), and the 9-bit direction of a
// bump by the mask of wheels that raised its grade.
constexpr double kBumpDrops[3] = {0.9, 1.3, 1.8};
constexpr std::uint16_t kBumpPan[16] = {0,     0x40, 0x1C0, 0,     0xC0,  0x80, 0,     0x40,
                                        0x140, 0,    0x180, 0x1C0, 0x100, 0xC0, 0x140, 0};

// The remaining gap to full brake is multiplied by hold to the power 200 times dt, so the rate per
// second does not depend on the step size. For example, with hold 0.99 and dt 0.005 the power is
// 1, and a brake of 0.5 becomes 1 − 0.99 × 0.5 = 0.505. The brake never reaches 1 this way;
// CarInputs snaps it there above 0.99.
void HoldBrake(CarState& car, double hold)
{
    car.brake = static_cast<float>(1.0 - std::pow(hold, kBrakeStepsPerSecond * car.dt) *
                                             (1.0 - static_cast<double>(car.brake)));
    car.clutch = 1.0f;
    car.accelerator = 0.0f;
}

// bump_level is the highest grade any wheel reaches. A wheel adds its bit to the mask only when it
// raises the grade, and a wheel past 1.8 ft ends the scan at grade 3. For example, drops {1.0,
// 1.5, 0, 0} give grade 1 with mask 1, then grade 2 with mask 3, so bump_pan is kBumpPan[3]. The
// mask stays below 16 because there are four wheel bits.
void GradeBump(CarState& car)
{
    std::int32_t level = 0;
    std::uint32_t mask = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        const double drop = car.wheel_drop[i];
        if (drop > kBumpDrops[2]) {
            level = 3;
            mask |= 1U << i;
            break;
        }
        if (drop > kBumpDrops[1] && level < 2) {
            level = 2;
            mask |= 1U << i;
        } else if (drop > kBumpDrops[0] && level < 1) {
            level = 1;
            mask |= 1U << i;
        }
    }
    car.bump_pan = kBumpPan[mask];
    car.bump_level = level;
}

// Column j of a row-major 3x3 matrix.
Vec3 Column(const float m[9], int j)
{
    return {m[j], m[3 + j], m[6 + j]};
}

// w is the wheel's hang plus the road depth under it. susp_pos keeps −w unclamped for the rate,
// while susp_comp is clamped to ±3 ft and wheel_drop to 0..3 ft. For example, a drop of 0.5 with a
// depth of −1.0 gives w = −0.5: compression −0.5, drop 0, and the wheel is marked in the air. The
// rate is the change in susp_pos per second, clamped to ±40.
void Suspension(CarState& car, int i, float roadDepth)
{
    const float previous = car.susp_pos[i];
    const float w = car.wheel_drop[i] + roadDepth;
    car.susp_pos[i] = -w;
    if (w > kSuspensionTravel) {
        car.susp_comp[i] = kSuspensionTravel;
        car.wheel_drop[i] = kSuspensionTravel;
    } else if (w < -kSuspensionTravel) {
        car.susp_comp[i] = -kSuspensionTravel;
        car.wheel_drop[i] = 0.0f;
    } else {
        car.susp_comp[i] = w;
        car.wheel_drop[i] = std::max(0.0f, w);
    }
    if (w < 0.0f) {
        car.surface_class[i] = kSurfaceInAir;
        car.surface_type[i] = kSurfaceInAir;
    }
    car.susp_rate[i] = std::clamp((car.susp_pos[i] - previous) * car.inv_dt, -kSuspensionRateLimit,
                                  kSuspensionRateLimit);
}

// Keeps each coordinate as a coarse part pair[0] and a fine part pair[1]. Steps go into the fine
// part, and once it exceeds fold in size it moves into the coarse part, so small steps are added
// to a small number rather than to a large coordinate. For example, with fold 10, a fine part of
// 9.8 plus 0.3 gives 10.1, which moves to the coarse part and leaves the fine part at 0.
void AccumulateAxis(float delta, float pair[2], float fold)
{
    pair[1] += delta;
    if (std::fabs(pair[1]) > fold) {
        pair[0] += pair[1];
        pair[1] = 0.0f;
    }
}

// The frame rebuilt from 1.14 rows falls short of unit length by up to 2^-14
// per row; re-expressing the velocity through it every step would bleed about
// 2.4 % of the speed a second, so the car's float rows are put back to unit
// length (the fixed copy is left as it is).
void RestoreUnitRows(FixedFrame& frame)
{
    for (int row = 0; row < 3; ++row) {
        float* r = frame.m + row * 3;
        const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (length > 0.0f) {
            r[0] /= length;
            r[1] /= length;
            r[2] /= length;
        }
    }
}

// Running per-component maximum and minimum, for the viewed car's force extremes.
void KeepExtremes(Vec3& most, Vec3& least, const Vec3& v)
{
    most = {std::max(most.x, v.x), std::max(most.y, v.y), std::max(most.z, v.z)};
    least = {std::min(least.x, v.x), std::min(least.y, v.y), std::min(least.z, v.z)};
}

} // namespace

// The result takes the sign of the spin, and CarInputs negates the product, so the brake torque
// opposes the wheel's turning. For example, a spin of 5 gives 0.1 × 5 = 0.5.
float BrakeSpinFactor(float spin)
{
    if (spin >= kFreeSpinSpeed) {
        return 1.0f;
    }
    if (spin >= kSlowSpinSpeed) {
        return static_cast<float>(kSpinBrakeShare * spin);
    }
    if (spin > 0.0f) {
        return kCreepBrakeShare;
    }
    if (spin > -kSlowSpinSpeed) {
        return -kCreepBrakeShare;
    }
    if (spin > -kFreeSpinSpeed) {
        return static_cast<float>(kSpinBrakeShare * spin);
    }
    return -1.0f;
}

bool IsLocalDrone(const CarState& car)
{
    return car.drone_here != 0 && car.slot != gLocalSlot;
}

// Pedal and steering words are fractions of 4096. For example, ctl_steer 2048 gives half of
// max_steer.
void CarInputs(CarState& car)
{
    car.dt = car.step_dt;
    car.inv_dt = 1.0f / car.dt;
    car.steer_angle = static_cast<float>(car.ctl_steer) * car.max_steer / kPedalScale;
    car.clutch = static_cast<float>(car.ctl_clutch) / kPedalScale;

    // Brake source in order of priority: a finished car eases towards full brake, then a race that
    // has ended for everyone eases more slowly, and otherwise the brake pedal is used.
    const bool finished = car.slot >= 0 && car.slot < kCarSlots && gCarView[car.slot].finished == 1;
    if (finished) {
        HoldBrake(car, kFinishedBrakeHold);
    } else if (gTimeUp != 0 || gHumansFinished != 0) {
        HoldBrake(car, kRaceOverBrakeHold);
    } else {
        car.brake = static_cast<float>(car.ctl_brake) / kPedalScale;
    }
    if (car.brake > kFullBrake) {
        car.brake = 1.0f;
    }

    // The gear from the controls is used only when automatic shifting is off; the request is
    // always recorded.
    car.auto_shift = car.ctl_auto;
    if (car.auto_shift != 1) {
        car.gear = car.ctl_gear;
    }
    car.gear_request = car.ctl_gear;
    // During the countdown the car is held in neutral with full clutch and full brake. Outside it,
    // a gear outside −1..4 falls back to neutral.
    if (gGameMode == kModeRaceCountdown) {
        car.gear = 0;
        car.gear_request = 0;
        car.clutch = 1.0f;
        car.brake = 1.0f;
    } else if (car.gear < kLowestGear || car.gear > kHighestGear) {
        car.gear = 0;
    }

    // The throttle is enabled only in normal driving mode. Mode 2 asks for the forced stop that
    // ForceStage applies.
    car.throttle_enabled = car.ctl_mode == kNormalDriving ? 1 : 0;
    car.full_stop = car.ctl_mode == kBrakeToRest ? 1 : 0;
    car.idle_drive = car.ctl_engine;
    car.crash_accel_limit = car.ctl_crash_limit * kCrashLimitScale;

    // Brake torque per wheel is the wheel's maximum times the brake fraction times the spin share,
    // negated.
    for (int i = 0; i < kWheelCount; ++i) {
        car.brake_torque[i] =
            -car.max_brake_torque[i] * car.brake * BrakeSpinFactor(car.wheels[i].spin);
    }
}

// Sets crashed from four tests: the velocity sum, the filtered force sum, the yaw rate, and an
// upturned body. It also sets rolled and the top panel bits. crashed is never cleared here; only
// InitCarDynamics resets it.
void CarLimits(CarState& car)
{
    const float sum = car.vel.x + car.vel.y + car.vel.z;
    if (sum > kCrashVelocitySum || sum < -kCrashVelocitySum) {
        car.crashed = 1;
    }

    const float k = std::min(kMaxFilterGain, kFilterGainPerSecond * car.dt);
    // First-order low-pass of the sum of the force components. It is reset to 0 after it trips, so
    // one spike flags only one crash.
    car.accel_filter =
        (car.force.x + car.force.y + car.force.z) * k + (1.0f - k) * car.accel_filter;
    const auto limit = static_cast<float>(car.crash_accel_limit);
    if (car.accel_filter > limit || car.accel_filter < -limit) {
        car.crashed = 1;
        car.accel_filter = 0.0f;
    }

    // A new bump grade is taken only for the local car, and only once bump_heard has caught up
    // with bump_level.
    if (car.slot == gLocalSlot && car.bump_level == car.bump_heard) {
        GradeBump(car);
    }

    if (std::fabs(car.ang_vel.z) > kCrashYawRate) {
        car.crashed = 1;
    }

    car.rolled = 0;
    const bool anyInAir = std::any_of(std::begin(car.surface_type), std::end(car.surface_type),
                                      [](std::int32_t type) { return type == kSurfaceInAir; });
    // Cosine between the car's z axis and the road's z axis under wheel 0. Below −0.7071, that is
    // past about 135 degrees, with no wheel in the air, the car counts as rolled over.
    const float upright = Dot(Column(Orient(car), 2), Column(car.road_frame[0].m, 2));
    if (upright < kRollOverCosine && !anyInAir) {
        car.crashed = 1;
        car.rolled = 1;
        car.state_bits |= kRolledPanel;
    }

    const float comp = car.susp_comp[0] + car.susp_comp[1] + car.susp_comp[2] + car.susp_comp[3];
    const auto touches = [&](int corner) {
        return car.contact_force[corner].z != 0.0f;
    };
    // Net extended suspension with a diagonal pair of corners both pressing on the road marks the
    // car as rolled, and as crashed below 100. The top panel grows one step at a time until its
    // high bit is set, so from zero it is raised twice at most.
    if (comp < 0.0f && ((touches(0) && touches(3)) || (touches(1) && touches(2)))) {
        if (car.speed < kBottomingSpeed) {
            car.crashed = 1;
        }
        car.rolled = 1;
        if ((car.state_bits & kTopPanelHigh) == 0) {
            car.state_bits += kTopPanelStep;
        }
    }
}

// Both force records are zeroed before the per-corner queries. For each wheel, the road is found
// at the wheel's world point, which gives its road frame and local offset, and the fixed copy of
// that frame is refreshed. The world velocity of the box corner (vel plus ang_vel × corner, turned
// by the orientation) is then passed to the road-force query, and the suspension is updated from
// the local depth. Car-to-car collisions come last, after every corner's road contact is known.
void ContactStage(CarState& car)
{
    car.collision_force = {};
    for (Vec3& force : car.contact_force) {
        force = {};
    }
    const float* orient = Orient(car);
    for (int i = 0; i < kWheelCount; ++i) {
        Vec3 local{};
        WheelContact(car, car.wheel_world[i], &local, &car.surface_type[i], car.road_frame[i].m, i);
        FrameFloatToFixed(car.road_frame[i]);
        const Vec3 corner = MultiplyMatrix(orient, car.vel + Cross(car.ang_vel, car.hit_box[i]));
        float scratch[9];
        WheelRoadForce(car, car.hit_box_world[i], corner, scratch, i);
        Suspension(car, i, local.z);
    }
    CarCollisions(car);
}

void ForceStage(CarState& car)
{
    // While sim_time has not passed one dt after a set-up, the suspension compression, tyre forces
    // and drag are zeroed.
    if (car.sim_time <= car.dt) {
        for (int i = 0; i < kWheelCount; ++i) {
            car.susp_comp[i] = 0.0f;
            car.tyre_force[i] = {};
        }
        car.drag_force = {};
    }
    if (std::any_of(std::begin(car.surface_type), std::end(car.surface_type),
                    [](std::int32_t type) { return type == kSurfaceInAir; })) {
        // air_time records the last time any wheel was in the air.
        car.air_time = car.sim_time;
    }
    for (int i = 0; i < kWheelCount; ++i) {
        WheelKinematics(car, i);
    }
    // Each wheel's forces are computed with the other wheel of its axle as partner, front axle
    // first, so the front braking ease-off below sees only front forces.
    WheelForces(car, 0, 1);
    WheelForces(car, 1, 0);
    // Braking on the front tyres eases off as the accelerator goes down.
    for (int i = 0; i < 2; ++i) {
        if (car.tyre_force[i].x < 0.0f) {
            car.tyre_force[i].x *= 1.0f - car.accelerator;
        }
    }
    WheelForces(car, 2, 3);
    WheelForces(car, 3, 2);

    const float vx = car.vel.x;
    // The resistance is quadratic drag plus rolling resistance. It opposes forward motion, and the
    // 30 lb offset always pushes back. For example, with drag_coeff 0.01, rolling resistance 20
    // and vx 50, the resistance is 25 + 20 = 45 and the drag is −75. Off road on both rear wheels,
    // −10·vx is added.
    const float resistance = car.drag_coeff * vx * vx + car.rolling_resistance;
    float drag = vx > 0.0f ? -resistance - kDragOffset : resistance - kDragOffset;
    if (car.surface_type[2] == kSurfaceNoRoad && car.surface_type[3] == kSurfaceNoRoad) {
        drag += -kOffRoadDrag * vx;
    }
    car.drag_force = {drag, 0.0f, 0.0f};
    const float speed = std::sqrt(Dot(car.vel, car.vel));
    // A forced stop replaces the drag with 1500 lb against the velocity while the speed is above
    // 1.
    if (car.full_stop != 0 && speed > kFullStopSpeed) {
        car.drag_force = car.vel * (-kFullStopForce / speed);
    }
}

void ForceSum(CarState& car)
{
    // On levels with rear averaging, both rear wheels push equally along x.
    if (car.rear_average != 0) {
        const float mean = (car.tyre_force[2].x + car.tyre_force[3].x) * 0.5f;
        car.tyre_force[2].x = mean;
        car.tyre_force[3].x = mean;
    }
    // Gravity is fixed in world axes and turned into body axes through the transpose of the
    // orientation.
    TransposeTransform(car.gravity_body, car.gravity_world, Orient(car));
    // Summed by left-right pairs, so a mirrored car gets the mirrored sum to
    // the last bit.
    const auto corner = [&car](int i) {
        return car.contact_force[i] + car.tyre_force[i];
    };
    const Vec3 front = corner(0) + corner(1);
    const Vec3 rear = corner(2) + corner(3);
    car.force = car.gravity_body + car.drag_force + car.collision_force + (front + rear);
}

// Yields a yaw torque only. Three cases are checked in order: a slow reverse into an obstacle with
// the car upright, a drone simulated here, and otherwise damping whenever the yaw rate and
// sideways velocity have opposite signs.
void ExtraTorque(CarState& car)
{
    float z = 0.0f;
    const bool upright = Orient(car)[8] > 0.0f;
    const bool frontBlocked = car.contact_force[0].x < 0.0f || car.contact_force[1].x < 0.0f;
    const bool againstSpin = car.ang_vel.z * car.vel.y < 0.0f;
    if (car.speed < kReverseTurnSpeed && car.vel.x < 0.0f && upright && frontBlocked) {
        // Reversing into something: the car is helped round by its steering.
        z = car.steer_angle > 0.0f ? kReverseTurnTorque : -kReverseTurnTorque;
    } else if (IsLocalDrone(car)) {
        z = againstSpin ? kDroneYawDamping * car.vel.y : 0.0f;
    } else if (againstSpin) {
        // d = 1 − vx/speed is 0 straight ahead and up to 2 going backwards, and e = d⁴. For
        // example, at level 0 (b = 1200), speed 50 and vx 40, d = 0.2 and e = 0.0016. The torque
        // is 96 with the accelerator off and 12000 with it fully down. Below a speed of 0.1, d is
        // 0 and there is no torque. level & 3 keeps the index within the table.
        const float d =
            static_cast<double>(car.speed) < kStillSpeed ? 0.0f : 1.0f - car.vel.x / car.speed;
        const float e = d * d * d * d;
        const float b = kLevelYawDamping[car.level & 3];
        const float m = b * car.speed * ((d - e) * car.accelerator + e);
        z = car.vel.y > 0.0f ? m : -m;
    }
    car.extra_torque = {0.0f, 0.0f, z};
}

void TorqueSum(CarState& car)
{
    const auto corner = [&car](int i) {
        const Vec3& offset = car.wheel_offset[i];
        // The tyre force acts at the wheel point moved by the suspension compression.
        const Vec3 wheelArm{offset.x, offset.y, offset.z - car.susp_comp[i]};
        const Vec3 cornerArm{offset.x, offset.y, 0.0f};
        return Cross(wheelArm, car.tyre_force[i]) + Cross(cornerArm, car.contact_force[i]);
    };
    // By left-right pairs, as the forces.
    car.torque = car.extra_torque + ((corner(0) + corner(1)) + (corner(2) + corner(3)));
}

void AccelStage(CarState& car)
{
    // Each axis is divided by its own inertia; the three axes are not coupled.
    car.accel = car.force * car.inv_mass;
    car.ang_accel = {car.torque.x * car.inv_inertia[0], car.torque.y * car.inv_inertia[1],
                     car.torque.z * car.inv_inertia[2]};
}

void VelocityStage(CarState& car)
{
    car.vel = car.vel + car.accel * car.dt;
    car.speed = std::sqrt(Dot(car.vel, car.vel));
    // Over 1000 the velocity is scaled down along its own direction. For example, a speed of 1250
    // is scaled by 0.8.
    if (car.speed > kSpeedLimit) {
        car.vel = car.vel * (kSpeedLimit / car.speed);
        car.speed = kSpeedLimit;
    }
    car.ang_vel = car.ang_vel + car.ang_accel * car.dt;
}

void IntegrateStep(CarState& car)
{
    constexpr float kFoldFeet = 10.0f;
    car.world_accel = MultiplyMatrix(Orient(car), car.accel);
    car.world_vel = MultiplyMatrix(Orient(car), car.vel);

    // World displacement this step, added to each axis through the coarse and fine accumulators,
    // folded every 10 ft.
    const Vec3 step = car.world_vel * car.dt;
    AccumulateAxis(step.x, car.position_acc[0], kFoldFeet);
    AccumulateAxis(step.y, car.position_acc[1], kFoldFeet);
    AccumulateAxis(step.z, car.position_acc[2], kFoldFeet);
    car.position = {car.position_acc[0][0] + car.position_acc[0][1],
                    car.position_acc[1][0] + car.position_acc[1][1],
                    car.position_acc[2][0] + car.position_acc[2][1]};

    RotateFrame(car.ang_vel * car.dt, car.orient_frame);
    // The rows are renormalised only on steps where the orientation was rebuilt from its fixed
    // copy.
    if (car.orient_frame.refresh_count == kFrameRefreshInterval) {
        RestoreUnitRows(car.orient_frame);
    }
    const float* orient = Orient(car);
    // The orientation is re-read after the rotation so the body velocity is re-expressed in the
    // new axes, which keeps the world velocity while the car turns. The wheel and corner points
    // below also use the new axes.
    TransposeTransform(car.vel, car.world_vel, orient);

    for (int i = 0; i < kWheelCount; ++i) {
        // The wheel point is its attachment point raised by its current drop.
        const Vec3 raised{car.wheel_offset[i].x, car.wheel_offset[i].y,
                          car.wheel_offset[i].z - car.wheel_drop[i]};
        car.wheel_world[i] = car.position + MultiplyMatrix(orient, raised);
        car.hit_box_world[i] = car.position + MultiplyMatrix(orient, car.hit_box[i]);
    }
    car.sim_time += car.dt;
}

void UpdateGauges(CarState& car)
{
    // The speedo is the mean rear-wheel surface speed in mph. For example, spins of 50 rad/s at a
    // radius of 1.1 ft give 55 ft/s, which is 37.5 mph. The tach is the engine speed in rpm times
    // 0.9, saturated to int16.
    const double rear = static_cast<double>(car.wheels[2].spin) * car.wheels[2].radius +
                        static_cast<double>(car.wheels[3].spin) * car.wheels[3].radius;
    car.speedo = static_cast<float>(rear * 0.5 * kMphPerFootPerSecond);
    car.tach = SaturateToInt16(car.engine_speed * kRadPerSecToRpm * kTachScale);
}

void CarPhysicsStep(CarState& car)
{
    CarInputs(car);
    // A crashed car loses every input after CarInputs, overriding the end-of-race brake hold as
    // well.
    if (car.crashed != 0) {
        car.steer_angle = 0.0f;
        car.clutch = 0.0f;
        car.accelerator = 0.0f;
        car.brake = 0.0f;
    }
    CarLimits(car);
    DrivetrainStep(car);
    ContactStage(car);
    ForceStage(car);
    ForceSum(car);
    ExtraTorque(car);
    TorqueSum(car);
    AccelStage(car);
    VelocityStage(car);
    IntegrateStep(car);
    UpdateGauges(car);
    // Force extremes are kept only for the car being viewed.
    if (car.slot == gViewedSlot) {
        KeepExtremes(car.collision_force_max, car.collision_force_min, car.collision_force);
        for (const Vec3& force : car.contact_force) {
            KeepExtremes(car.contact_force_max, car.contact_force_min, force);
        }
    }
}

// Unlike a full step, no inputs, limits, drivetrain or forces run. The integration only derives
// the world points and advances sim_time by the start dt.
void CarSettle(CarState& car)
{
    InitCarDynamics(car);
    ContactStage(car);
    IntegrateStep(car);
    UpdateGauges(car);
}

} // namespace cvn
