#pragma once
// One time step of a car: the control words become pedals and steering, the
// crash and roll-over tests run, the drivetrain turns, the road is found under
// the wheels and the collision-box corners, and the tyre, suspension, road,
// drag, gravity and car-to-car forces are summed and integrated in body axes.
//
// Kept from the arcade: the box corners sit 2 ft above the centre of mass, yet
// their torques use the wheel attachment points' x and y with a zero arm in z;
// the drag at a standstill pushes forward (rolling resistance less 30 lb); a
// wheel at exactly zero spin brakes like one turning backwards; the first two
// steps after a set-up carry no suspension, tyre or drag force; and the
// car-to-car test reads the dead-reckoned poses, not the simulated ones.
//
// Our own choice: each time the orientation is rebuilt from its 1.14 fixed
// copy, the float rows are put back to unit length. The rebuilt rows fall
// about 5e-5 short of it, and as the body velocity is re-expressed through
// them every step, the car would shed speed steadily while coasting.

#include "game/race/records/CarState.h"

namespace cvn {

inline constexpr double kMphPerFootPerSecond = 0.6818181818181818;

// The step with the car's step_dt.
void CarPhysicsStep(CarState& car);
// Fresh dynamics at rest at the placement pose, with the wheels, box corners
// and road contacts found (no inputs, drivetrain or forces).
void CarSettle(CarState& car);

// The stages of a step, in order.
void CarInputs(CarState& car);
void CarLimits(CarState& car);
void ContactStage(CarState& car);
void ForceStage(CarState& car);
void ForceSum(CarState& car);
void ExtraTorque(CarState& car);
void TorqueSum(CarState& car);
void AccelStage(CarState& car);
void VelocityStage(CarState& car);
void IntegrateStep(CarState& car);
void UpdateGauges(CarState& car);

// The share of a wheel's brake torque at its spin s (rad/s): 1 from 10 up,
// 0.1 s between 2 and 10, 0.2 just above 0, and the mirror image at and below
// 0 (so -0.2 at exactly 0).
[[nodiscard]] float BrakeSpinFactor(float spin);

// A drone simulated on this cabinet (the local car is never one).
[[nodiscard]] bool IsLocalDrone(const CarState& car);

} // namespace cvn
