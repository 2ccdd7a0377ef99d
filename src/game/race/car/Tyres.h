#pragma once
// The wheels of the car step: each wheel's frame and contact-patch velocity,
// its suspension load, and the tyre's longitudinal and lateral forces with
// the wheel's new spin.
//
// Kept from the arcade: a wheel that stops spinning up or locking within the
// step carries its regime code (10 or 30) into the rolling case, which adds its
// own; the curve and relaxation cases leave the spin alone; and the tyre curve
// made again for the grip left after braking or driving lives only for that
// step.

#include "game/race/records/CarState.h"

namespace cvn {

// Regime codes of Wheel::slip_code (rolling codes add to 0, 10 or 30).
inline constexpr std::uint8_t kSlipSpinning = 20;
inline constexpr std::uint8_t kSlipLocked = 40;

// wheel_frame[i] (steering about z, tilted to the road under the wheel) and
// wheel_vel[i], the contact-point velocity in that frame.
void WheelKinematics(CarState& car, int wheel);

// Suspension force, load and tyre forces of a wheel; partner is the other
// wheel of its axle (for the anti-roll term).
void WheelForces(CarState& car, int wheel, int partner);

// Forces of a wheel at contact velocity v (wheel frame) under load (lb) with
// drive or brake torque; updates its spin, slip state and code. Reads the
// car's mass and dt.
void TyreForce(const CarState& car, Wheel& wheel, const Vec3& v, float load, float torque,
               float& lateral, float& longitudinal);

// Lateral slip: v.y / |v.x| below 400 ft/s, v.y x 0.0025 from 400, v.y at v.x = 0.
float SlipRatio(const Vec3& v);

// The lateral curve c a - k2 a|a| + k3 a^3 of the wheel's curve_cornering,
// curve_grip and load: it rises to curve_grip at slide_slip and is flat there.
void ComputeTyreCurve(Wheel& wheel);

} // namespace cvn
