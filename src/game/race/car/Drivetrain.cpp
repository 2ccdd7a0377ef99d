/*
 * Steps the engine, gearbox and clutch of a rear-driven car once per simulation step and hands the
 * result to the rear wheels. DrivetrainStep runs the chain in a fixed order. AutoShift sets the
 * gear, EngineTorque reads a torque table at the current engine speed and pedal, and the gear
 * fixes total_ratio. The mean spin of the rear wheels then gives the driveline speed, and
 * ClutchStep couples or frees the engine. The results reach the tyres through brake_torque and
 * inv_inertia of wheels 2 and 3.
 */
#include "game/race/car/Drivetrain.h"

#include "core/Saturate.h"
#include "game/race/car/TorqueTables.h"

#include <algorithm>

namespace cvn {
namespace {

// The accelerator runs 0..1, so full pedal becomes throttle 128, the top of TorqueLookup's pedal
// range.
constexpr float kThrottleScale = 128.0f;
constexpr std::int16_t kIdleRpm = 500;
constexpr std::int16_t kIdleDriveRpm = 1000;
constexpr std::int16_t kReverseSpinRpm = -1000;
constexpr std::int16_t kFastReverseTorque = 70;
// Denominator for blending across a 1150 rpm column: rpm % 1150 reaches at most 1149, so the last
// rpm of a column gives the next column's value exactly.
constexpr std::int16_t kColumnSpan = 1149;
// Last column and row that still have a neighbour above them, so that j + 1 and i + 1 stay inside
// the table.
constexpr int kLastColumnPair = kTorqueColumns - 2;
constexpr std::int16_t kThrottleRow = 14;
constexpr std::int16_t kFullThrottle = 126;
constexpr int kLastRowPair = kTorqueRows - 2;
constexpr std::int32_t kMaxThrottle = 128;
constexpr float kRoughGroundSpeed = 40.0f;
constexpr float kAutomaticTorqueFactor = 0.925f;
constexpr float kShiftInterval = 1.0f;
constexpr double kClutchSlipLead = 10.471975511965976;   // 100 rpm
constexpr double kClutchOpenSpeed = 157.07963267948966;  // 1500 rpm
constexpr double kClutchClosedSpeed = 314.1592653589793; // 3000 rpm
// Spans the 1500 to 3000 rpm window: 1 / (314.159 - 157.080) = 0.006366, so the automatic clutch's
// grip rises linearly from 0 to clutch_max_torque across it.
constexpr double kClutchGripPerSpeed = 0.006366197723675813;
constexpr double kManualClutchFree = 0.8;
constexpr float kManualClutchGain = 1.25f;
// Tyre z forces are negative under load, so the limited-slip split needs the two rear wheels
// together pressing down by at least 500.
constexpr float kLoadedRearForce = -500.0f;

std::int16_t TableAt(const std::int16_t* table, int row, int column)
{
    // Tables are stored row by row, each throttle row holding kTorqueColumns speeds.
    return table[row * kTorqueColumns + column];
}

float GearRatio(const CarState& car, std::int16_t gear)
{
    // A gear outside reverse..4 has no ratio: the drivetrain treats it as neutral.
    if (gear < -1 || gear > 4) {
        return 0.0f;
    }
    // gear_ratios starts with reverse: gear -1 reads entry 0, neutral entry 1, first gear entry 2.
    return car.gear_ratios[gear + 1];
}

// Engine and axle coupled through the clutch, or the engine alone freed.
struct ClutchResult
{
    // Clutch torque passed on to the axle (before the gear ratio), and the inverse inertia the
    // rear wheels must then carry.
    float transmitted;
    float invInertia;
};

} // namespace

std::int16_t Lerp16(std::int16_t x, std::int16_t y, std::int16_t n, std::int16_t d)
{
    // A zero denominator returns the start value instead of dividing.
    if (d == 0) {
        return x;
    }
    // Widened to 32 bits so (y - x) * n cannot overflow. Example: x 100, y 200, n 575, d 1149
    // gives 100 + 57500 / 1149 = 150.
    return static_cast<std::int16_t>(x + (static_cast<std::int32_t>(y) - x) * n / d);
}

std::int16_t TorqueLookup(std::int16_t rpm, std::int16_t throttle, bool throttle_enabled,
                          std::int16_t idle_drive, const std::int16_t* table)
{
    const std::int32_t t0 = table[0];
    // Below idle without idle drive, the torque falls linearly from 0 at rpm 0 toward -t0 at 500;
    // rpm 250 with t0 40 gives -20. With idle drive it stays at t0.
    if (rpm >= 0 && rpm < kIdleRpm) {
        return static_cast<std::int16_t>(idle_drive == 0 ? -rpm * t0 / kIdleRpm : t0);
    }
    // Spinning backwards faster than 1000 rpm gives a fixed positive torque of 70.
    if (rpm < kReverseSpinRpm) {
        return kFastReverseTorque;
    }
    // Slow reverse spin scales the lowest-throttle, top-rpm entry by rpm / 1000, plus t0 with idle
    // drive; rpm -500 and an entry of -60 give 30.
    if (rpm < 0) {
        const std::int32_t torque = rpm * TableAt(table, 0, kTorqueColumns - 1) / 1000;
        return static_cast<std::int16_t>(torque + (idle_drive != 0 ? t0 : 0));
    }
    // With the throttle cut, the engine drags with -t0 whatever the pedal.
    if (!throttle_enabled) {
        return static_cast<std::int16_t>(-t0);
    }
    if (rpm < kIdleDriveRpm && idle_drive != 0) {
        return static_cast<std::int16_t>(t0);
    }
    // Bilinear lookup. Example rpm 3000: column 2, f = 700. From 12650 rpm, j stays 10 and f is
    // 1149, which returns column 11's value.
    const int columnIndex = rpm / kRpmColumn;
    const int j = std::min(columnIndex, kLastColumnPair);
    const auto f =
        static_cast<std::int16_t>(columnIndex > kLastColumnPair ? kColumnSpan : rpm % kRpmColumn);
    // The pedal never goes below 0; a negative throttle would index before the table.
    const std::int32_t pedal = std::clamp<std::int32_t>(throttle, 0, kMaxThrottle);
    // Pedal 64 gives row 4 and g = 8, weighting row 5 by 8 / 14. From pedal 126, rows 8 and 9 are
    // blended at 13 / 14.
    const int i = pedal < kFullThrottle ? pedal / kThrottleRow : kLastRowPair;
    const auto g =
        static_cast<std::int16_t>(pedal < kFullThrottle ? pedal % kThrottleRow : kThrottleRow - 1);
    const std::int16_t low = Lerp16(TableAt(table, i, j), TableAt(table, i, j + 1), f, kColumnSpan);
    const std::int16_t high =
        Lerp16(TableAt(table, i + 1, j), TableAt(table, i + 1, j + 1), f, kColumnSpan);
    // Speed is blended first within each row, then the two rows by pedal, each step with
    // truncating division.
    return Lerp16(low, high, g, kThrottleRow);
}

void AutoShift(CarState& car)
{
    // Neutral and reverse are taken straight from the request, without the shift interval.
    if (car.gear_request == 0 || car.gear_request == -1) {
        car.gear = car.gear_request;
        return;
    }
    // Pedal factor (accelerator + 3) / 4 is 0.75 with the foot off and 1 at full throttle, so
    // shift points drop by up to a quarter when easing off.
    const auto pedal = static_cast<float>((static_cast<double>(car.accelerator) + 3.0) * 0.25);
    const float up = car.upshift_speed * pedal;
    const float down = car.downshift_speed * pedal;
    // Leaving neutral or reverse engages the first gear from 1 whose engine speed at the current
    // rear spin would stay below the upshift point. If none qualifies, the result is top_gear, or
    // 1 when top_gear is below 2. rear_spin here is the value left by the previous DrivetrainStep.
    if (car.gear == 0 || car.gear == -1) {
        std::int16_t start = car.top_gear < 2 ? std::int16_t{1} : car.top_gear;
        for (std::int16_t g = 1; g < car.top_gear; ++g) {
            if (up > GearRatio(car, g) * car.final_drive * car.rear_spin) {
                start = g;
                break;
            }
        }
        car.gear = start;
    }
    // Each shift pushes next_shift_time one second ahead, so after an upshift the downshift test
    // below cannot pass in the same call.
    if (car.engine_speed > up && car.gear < car.top_gear && car.sim_time > car.next_shift_time) {
        car.next_shift_time = car.sim_time + kShiftInterval;
        car.gear = static_cast<std::int16_t>(car.gear + 1);
    }
    if (down > car.engine_speed && car.gear > 1 && car.sim_time > car.next_shift_time) {
        car.next_shift_time = car.sim_time + kShiftInterval;
        car.gear = static_cast<std::int16_t>(car.gear - 1);
    }
}

void EngineTorque(CarState& car)
{
    const std::int16_t rpm = SaturateToInt16(car.engine_speed * kRadPerSecToRpm);
    const std::int16_t throttle = SaturateToInt16(car.accelerator * kThrottleScale);
    // Both rear wheels on surface type 1 above speed 40 switch to the rough table and its scale.
    const bool rough =
        car.surface_type[2] == 1 && car.surface_type[3] == 1 && car.speed > kRoughGroundSpeed;
    const std::int16_t* table = rough ? car.torque_table_rough : car.torque_table;
    // A car without a table makes no torque.
    if (table == nullptr) {
        car.engine_torque = 0.0f;
        return;
    }
    // Scale order: rough ground wins, then gears 1 and 2. Every other gear, neutral and reverse
    // included, uses entry 2.
    float scale = car.gear_torque_scale[2];
    if (rough) {
        scale = car.gear_torque_scale[3];
    } else if (car.gear == 1) {
        scale = car.gear_torque_scale[0];
    } else if (car.gear == 2) {
        scale = car.gear_torque_scale[1];
    }
    car.engine_torque = static_cast<float>(TorqueLookup(rpm, throttle, car.throttle_enabled != 0,
                                                        car.idle_drive, table)) *
                        scale;
    // The automatic gearbox loses 7.5% torque in every gear but the top one.
    if (car.auto_shift == 1 && car.gear != car.top_gear) {
        car.engine_torque *= kAutomaticTorqueFactor;
    }
}

void ClutchStep(CarState& car)
{
    const float ratio = car.total_ratio;
    const float we = car.engine_speed;
    const float te = car.engine_torque;
    const float je = car.engine_inv_inertia;
    const float dt = car.dt;
    // In neutral the engine revs freely on its own torque, no torque reaches the axle, and the
    // rear wheels keep only their own inverse inertia.
    if (car.gear == 0) {
        car.clutch_torque = 0.0f;
        car.drive_torque = 0.0f;
        car.driveline_speed = we;
        car.engine_speed = we + te * je * dt;
        car.drive_inv_inertia = car.wheel_inv_inertia;
        return;
    }
    // Driveline speed as seen from the engine: mean rear spin times gear ratio times final drive.
    const float wd = car.rear_spin * ratio;
    car.driveline_speed = wd;

    float capacity = 0.0f;
    if (car.auto_shift == 1) {
        // The axle leading the engine by over 100 rpm closes the clutch fully. Otherwise grip
        // follows engine speed less a quarter of wd. Example we 250, wd 200 rad/s: x = 200,
        // capacity = (200 - 157.08) x 0.006366 = 0.273 of the maximum.
        if (static_cast<double>(wd) - kClutchSlipLead > static_cast<double>(we)) {
            capacity = car.clutch_max_torque;
        } else {
            const double x = static_cast<float>(we - 0.25f * wd);
            if (x < kClutchOpenSpeed) {
                capacity = 0.0f;
            } else if (x > kClutchClosedSpeed) {
                capacity = car.clutch_max_torque;
            } else {
                capacity = static_cast<float>((x - kClutchOpenSpeed) * car.clutch_max_torque *
                                              kClutchGripPerSpeed);
            }
        }
    } else if (car.clutch < 0.0f) {
        capacity = car.clutch_max_torque;
    } else if (static_cast<double>(car.clutch) > kManualClutchFree) {
        capacity = 0.0f;
    } else {
        capacity = car.clutch_max_torque * (0.8f - car.clutch) * kManualClutchGain;
    }
    capacity = std::max(0.0f, capacity);
    // Inverse of the engine inertia reflected through the ratio (ratio squared over je) plus the
    // wheels' inertia: the load the axle sees while the clutch grips.
    const float coupled = 1.0f / (ratio * ratio / je + 1.0f / car.wheel_inv_inertia);

    ClutchResult result{};
    const auto locked = [&]() {
        car.engine_speed = wd;
        car.clutch_torque = te;
        return ClutchResult{te, coupled};
    };
    // Engine faster than the driveline: the clutch drags it down by capacity. If that would carry
    // it past wd, the clutch locks and passes the engine torque on, unless te is below -capacity,
    // which reverses the slip. Otherwise it keeps slipping and passes capacity.
    if (we > wd) {
        car.clutch_torque = capacity;
        const float next = we + (te - capacity) * je * dt;
        if (wd > next) {
            if (te < -capacity) {
                car.clutch_torque = -capacity;
                car.engine_speed = next + (capacity + te) * je * dt;
                result = {-capacity, car.wheel_inv_inertia};
            } else {
                result = locked();
            }
        } else {
            car.engine_speed = next;
            result = {capacity, coupled};
        }
    } else {
        car.clutch_torque = -capacity;
        const float next = we + (capacity + te) * je * dt;
        if (next > wd) {
            if (te > capacity) {
                car.clutch_torque = capacity;
                car.engine_speed = next + (te - capacity) * je * dt;
                result = {capacity, car.wheel_inv_inertia};
            } else {
                result = locked();
            }
        } else {
            car.engine_speed = next;
            result = {-capacity, coupled};
        }
    }
    car.drive_inv_inertia = result.invInertia;
    // The transmitted clutch torque is multiplied up to the axle.
    car.drive_torque = ratio * result.transmitted;
}

void DrivetrainStep(CarState& car)
{
    // Order matters: the gear must be set before EngineTorque picks its scale and before the ratio
    // is read, and rear_spin must be set before ClutchStep.
    if (car.auto_shift == 1) {
        AutoShift(car);
    }
    EngineTorque(car);
    car.gear_ratio_now = GearRatio(car, car.gear);
    car.total_ratio = car.gear_ratio_now * car.final_drive;
    car.rear_spin = (car.wheels[2].spin + car.wheels[3].spin) * 0.5f;
    ClutchStep(car);

    const float drive = car.drive_torque;
    const float f2 = car.tyre_force[2].z;
    const float f3 = car.tyre_force[3].z;
    // Limited slip on a loaded rear axle sends all drive torque to the loaded wheel, or shares it
    // by load: z forces -600 and -200 give wheel 2 three quarters. These branches replace
    // brake_torque of wheels 2 and 3, while the open split below adds half to each.
    if (car.limited_slip != 0 && f2 + f3 <= kLoadedRearForce) {
        if (f2 >= 0.0f) {
            car.brake_torque[2] = 0.0f;
            car.brake_torque[3] = drive;
        } else if (f3 < 0.0f) {
            car.brake_torque[3] = f3 * drive / (f2 + f3);
            car.brake_torque[2] = f2 * drive / (f2 + f3);
        } else {
            car.brake_torque[3] = 0.0f;
            car.brake_torque[2] = drive;
        }
    } else {
        const double half = static_cast<double>(drive) * 0.5;
        car.brake_torque[2] = static_cast<float>(car.brake_torque[2] + half);
        car.brake_torque[3] = static_cast<float>(car.brake_torque[3] + half);
    }
    // Each rear wheel carries half the driveline inertia, hence twice its inverse.
    car.wheels[2].inv_inertia = 2.0f * car.drive_inv_inertia;
    car.wheels[3].inv_inertia = 2.0f * car.drive_inv_inertia;
}

} // namespace cvn
