/*
 * Computes, for each wheel in a car step, its frame, contact velocity, suspension load and tyre
 * forces, and advances its spin. WheelKinematics must run first, because WheelForces reads the
 * wheel_frame and wheel_vel it writes, along with the suspension state and brake_torque. TyreForce
 * picks a regime (spinning up, locking, or rolling with a longitudinal limit, a lateral curve or a
 * slide) and records it in slip_code. WheelForces turns TyreForce's wheel-frame forces into
 * tyre_force in body axes. Each Wheel caches its tyre curve and carries slip_state, a lateral
 * deflection integrated from step to step.
 */
#include "game/race/car/Tyres.h"

#include "core/FixedAngles.h"
#include "core/GameMatrix.h"
#include "core/Saturate.h"

#include <cmath>

namespace cvn {
namespace {

constexpr double kRadiansToAngle = 10430.378350470453;
// From 400 ft/s of forward speed, the lateral slip is the lateral speed times 0.0025 rather than
// divided by the forward speed.
constexpr float kFastSlipSpeed = 400.0f;
constexpr float kFastSlipScale = 0.0025f;
// The relaxed lateral model is integrated only while dt times its rate stays below 0.5; stiffer
// cases use the curve directly.
constexpr float kRelaxationLimit = 0.5f;
// Parts of slip_code add up: 10 or 30 from a settled spin, 3 to 9 for the rolling case, plus 100
// or 200 inside the curve. Example: locking settled, then right in the curve, relaxed gives 30 + 7
// + 100 = 137.
constexpr std::uint8_t kSlipSpinningSettled = 10;
constexpr std::uint8_t kSlipLockedSettled = 30;
constexpr std::uint8_t kNoLoad = 3;
constexpr std::uint8_t kDriveLimit = 4;
constexpr std::uint8_t kBrakeLimit = 5;
constexpr std::uint8_t kSlideRight = 6;
constexpr std::uint8_t kCurveRight = 7;
constexpr std::uint8_t kSlideLeft = 8;
constexpr std::uint8_t kCurveLeft = 9;
constexpr std::uint8_t kRelaxation = 100;
constexpr std::uint8_t kCurve = 200;

void SetSteering(FixedFrame& frame, float angle)
{
    SetFrameIdentity(frame);
    // Zero steering keeps the identity frame and skips the sine lookup.
    if (angle == 0.0f) {
        return;
    }
    const std::int32_t u = SaturateToInt16(angle * kRadiansToAngle);
    const auto s = static_cast<std::int16_t>(FixedSin(u));
    const auto c = static_cast<std::int16_t>(FixedCos(u));
    // Rotation about z in the row-major fixed matrix: x row (c, -s), y row (s, c).
    frame.fixed[0] = c;
    frame.fixed[1] = static_cast<std::int16_t>(-s);
    frame.fixed[3] = s;
    frame.fixed[4] = c;
}

// The friction limit h against the sliding direction of the contact patch.
void SlidingForces(const Vec3& v, float spin, float radius, float h, float stuckLongitudinal,
                   float& lateral, float& longitudinal)
{
    // Slip velocity of the patch along x: forward speed less tread speed.
    const float sx = v.x - spin * radius;
    const float q = std::sqrt(sx * sx + v.y * v.y);
    // With no slip at all there is no lateral force, and the caller's longitudinal value is used:
    // h when spinning up, -h when locking.
    if (q == 0.0f) {
        longitudinal = stuckLongitudinal;
        lateral = 0.0f;
        return;
    }
    // Force of size h opposite the slip direction: sx 3 and v.y 4 give -0.6 h and -0.8 h.
    longitudinal = -h * sx / q;
    lateral = -h * v.y / q;
}

// The tyre curve of one step: the wheel's own, or one made again for the grip
// left over.
struct Curve
{
    // The friction coefficient left, the slip where the curve peaks, and the a^2 and a^3
    // coefficients.
    float grip;
    float slide_slip;
    float k2;
    float k3;
};

} // namespace

float SlipRatio(const Vec3& v)
{
    // Below 400 the slip is v.y / |v.x|: v (50, 5) and (-50, 5) both give 0.1.
    if (v.x > 0.0f && v.x < kFastSlipSpeed) {
        return v.y / v.x;
    }
    if (v.x < 0.0f && v.x > -kFastSlipSpeed) {
        return -v.y / v.x;
    }
    if (v.x == 0.0f) {
        return v.y;
    }
    return v.y * kFastSlipScale;
}

void ComputeTyreCurve(Wheel& wheel)
{
    const float c = wheel.curve_cornering;
    const float mu = wheel.curve_grip;
    const float n0 = wheel.load;
    // With c/n 10 and grip 1: slide_slip 0.3, k2 33.3 and k3 37.0. At a = 0.3 the curve gives 3 -
    // 3 + 1 = 1, the grip. Load, cornering and grip must be nonzero for finite values.
    wheel.slide_slip = 3.0f * mu * n0 / c;
    wheel.c_over_n = c / n0;
    wheel.k2 = wheel.c_over_n * wheel.c_over_n / (3.0f * mu);
    wheel.k3 = wheel.c_over_n * wheel.c_over_n * wheel.c_over_n / (27.0f * mu * mu);
}

void TyreForce(const CarState& car, Wheel& wheel, const Vec3& v, float load, float torque,
               float& lateral, float& longitudinal)
{
    const float r = wheel.radius;
    const float inertia = wheel.inv_inertia;
    const float dt = car.dt;
    const float mu = wheel.curve_grip;
    // h is the friction limit as a force, and limit is the same as a torque at the wheel's radius.
    const float h = mu * load;
    const float limit = r * h;
    const float rolling = v.x / r;
    wheel.slip_code = 0;

    // Spin above rolling speed: friction brakes the wheel by limit. If still above after the step,
    // it slides with code 20 and returns. Otherwise the spin settles at rolling speed with code
    // 10, and the rolling case below runs on it.
    if (wheel.spin > rolling) {
        wheel.drive_force = limit;
        const float next = wheel.spin + (torque - limit) * inertia * dt;
        wheel.spin = next;
        if (rolling < next) {
            SlidingForces(v, next, r, h, h, lateral, longitudinal);
            wheel.slip_code = kSlipSpinning;
            return;
        }
        wheel.spin = rolling;
        wheel.slip_code = kSlipSpinningSettled;
    } else if (wheel.spin < rolling) {
        wheel.drive_force = -limit;
        const float next = wheel.spin + (limit + torque) * inertia * dt;
        wheel.spin = next;
        if (rolling > next) {
            SlidingForces(v, next, r, h, -h, lateral, longitudinal);
            wheel.slip_code = kSlipLocked;
            return;
        }
        wheel.spin = rolling;
        wheel.slip_code = kSlipLockedSettled;
    }

    wheel.drive_force = 0.0f;
    // With no load there are no tyre forces. The final lines then add torque x inv_inertia x dt to
    // the spin, so an unloaded wheel turns freely under its torque.
    if (load <= 0.0f) {
        lateral = 0.0f;
        longitudinal = 0.0f;
        wheel.slip_code = static_cast<std::uint8_t>(wheel.slip_code + kNoLoad);
    } else {
        // Share of the wheel torque that pushes the car rather than spinning the wheel: the car's
        // mass times r weighed against the wheel's inertia.
        const double e = static_cast<double>(car.mass) * r * torque /
                         (1.0 / static_cast<double>(inertia) + static_cast<double>(car.mass) * r);
        // A push at or past the friction limit gives the full h longitudinally, no lateral force,
        // and the surplus torque into the spin.
        if (e >= limit) {
            longitudinal = h;
            lateral = 0.0f;
            wheel.slip_code = static_cast<std::uint8_t>(wheel.slip_code + kDriveLimit);
            wheel.drive_force = limit;
            wheel.spin += (torque - limit) * inertia * dt;
            return;
        }
        if (e <= -limit) {
            longitudinal = -h;
            lateral = 0.0f;
            wheel.slip_code = static_cast<std::uint8_t>(wheel.slip_code + kBrakeLimit);
            wheel.drive_force = -limit;
            wheel.spin += (torque + limit) * inertia * dt;
            return;
        }
        Curve curve{mu, wheel.slide_slip, wheel.k2, wheel.k3};
        longitudinal = 0.0f;
        // Friction circle: the lateral grip left is sqrt(mu^2 - share^2), and the curve is rebuilt
        // for it. |e| below limit keeps |share| below mu, so the root is real; grip 1 and share
        // 0.6 leave 0.8.
        if (e != 0.0) {
            longitudinal = static_cast<float>(e / r);
            const auto share = static_cast<float>(e / r / load);
            const float m = std::sqrt(mu * mu - share * share);
            const float c = wheel.c_over_n;
            curve = {m, 3.0f * m / c, c * c / (3.0f * m), c * c * c / (27.0f * m * m)};
        }

        const float a = SlipRatio(v);
        const float k = wheel.slip_stiffness;
        const float b = wheel.slip_damping;
        // The tyre is in the curve while |a| is below the peak slip; beyond it the tyre slides.
        const bool inCurve =
            (a >= 0.0f && a < curve.slide_slip) || (a < 0.0f && a > -curve.slide_slip);
        if (inCurve) {
            wheel.slip_code =
                static_cast<std::uint8_t>(wheel.slip_code + (a >= 0.0f ? kCurveRight : kCurveLeft));
            const float c = wheel.c_over_n;
            const float absA = std::fabs(a);
            // Relaxation rate: forward speed times slip stiffness over the curve's slope term c -
            // k2|a| + k3 a^2 (the curve divided by a) at this load.
            const float d = std::fabs(v.x * k / ((c - curve.k2 * absA + curve.k3 * a * a) * load));
            // When slow enough, slip_state follows a first-order lag and the lateral force gains
            // damping. Otherwise the curve value is used and slip_state is set to match it, so the
            // next step starts from there.
            if (dt * d < kRelaxationLimit) {
                const float relax = -d * wheel.slip_state - v.y;
                wheel.slip_state += relax * dt;
                lateral = k * wheel.slip_state + relax * b;
                wheel.slip_code = static_cast<std::uint8_t>(wheel.slip_code + kRelaxation);
            } else {
                lateral = -(c * a - curve.k2 * a * absA + curve.k3 * a * a * a) * load;
                wheel.slip_state = lateral / k;
                wheel.slip_code = static_cast<std::uint8_t>(wheel.slip_code + kCurve);
            }
            return;
        }
        wheel.slip_code =
            static_cast<std::uint8_t>(wheel.slip_code + (a >= 0.0f ? kSlideRight : kSlideLeft));
        // Sliding: slip_state integrates the lateral speed, but the force is capped at the
        // remaining grip times load, opposite the side of a, and the state is re-synced to the
        // cap.
        const float most = curve.grip * load;
        wheel.slip_state -= v.y * dt;
        lateral = k * wheel.slip_state - b * v.y;
        if (a >= 0.0f ? lateral < -most : lateral > most) {
            lateral = a >= 0.0f ? -most : most;
            wheel.slip_state = lateral / k;
        }
    }
    // The longitudinal force's reaction at the radius goes back into the spin along with the
    // torque.
    wheel.drive_force = longitudinal * r;
    wheel.spin += (torque - longitudinal * r) * inertia * dt;
}

void WheelKinematics(CarState& car, int wheel)
{
    FixedFrame& frame = car.wheel_frame[wheel];
    // Only wheels 0 and 1 steer.
    SetSteering(frame, wheel < 2 ? car.steer_angle : 0.0f);

    // Tilt the wheel to the road: the road normal's x and z in body axes.
    const std::int16_t* road = car.road_frame[wheel].fixed;
    const std::int16_t* body = car.orient_frame.fixed;
    // Road normal is the z column of the road frame under the wheel; nx and nz are its parts along
    // the car's x and z axes, taken through the transposed orientation.
    const std::int32_t n[3] = {road[2], road[5], road[8]};
    std::int32_t nx = (body[0] * n[0] + body[3] * n[1] + body[6] * n[2]) / kFixedOne;
    std::int32_t nz = (body[2] * n[0] + body[5] * n[1] + body[8] * n[2]) / kFixedOne;
    NormaliseFixed2(nx, nz);
    RotateFixedAboutY(nx, nz, frame);
    FrameFixedToFloat(frame);

    // Contact velocity is body velocity plus angular velocity crossed with the wheel's offset,
    // then expressed in the wheel frame.
    const Vec3 v = car.vel + Cross(car.ang_vel, car.wheel_offset[wheel]);
    TransposeTransform(car.wheel_vel[wheel], v, frame.m);
}

void WheelForces(CarState& car, int wheel, int partner)
{
    Wheel& w = car.wheels[wheel];
    // The curve is rebuilt only when cornering changes. curve_cornering and curve_grip hold the
    // values it was built from, so a change of grip alone leaves it as it is.
    if (w.cornering != w.curve_cornering) {
        w.curve_cornering = w.cornering;
        w.curve_grip = w.grip;
        ComputeTyreCurve(w);
    }
    const float comp = car.susp_comp[wheel];
    const float other = car.susp_comp[partner];
    const float vz = car.wheel_vel[wheel].z;
    float force = 0.0f;
    // Only a compressed wheel has a spring force: damping by bump or rebound with the sign of vz,
    // plus spring, plus the anti-roll term only when the axle partner is compressed too. A
    // positive result is cut to 0, so the suspension only presses.
    if (comp > 0.0f) {
        force = (vz > 0.0f ? car.damp_bump[wheel] : car.damp_rebound[wheel]) * vz +
                comp * car.spring[wheel] + (other > 0.0f ? (comp - other) * car.anti_roll : 0.0f);
        if (force > 0.0f) {
            force = 0.0f;
        }
    }
    // Load is the pressing force, capped at the car's weight.
    const float load = force == 0.0f ? 0.0f : std::fmin(-force, car.weight);
    float lateral = 0.0f;
    float longitudinal = 0.0f;
    TyreForce(car, w, car.wheel_vel[wheel], load, car.brake_torque[wheel], lateral, longitudinal);
    // Longitudinal, lateral and suspension forces are turned into body axes by the wheel frame.
    car.tyre_force[wheel] =
        MultiplyMatrix(car.wheel_frame[wheel].m, {longitudinal, lateral, force});
    w.lateral_force = lateral;
    w.long_force = longitudinal;
}

} // namespace cvn
