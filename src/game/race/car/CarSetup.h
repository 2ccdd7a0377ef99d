#pragma once
// Turns a car's level into its physical constants and rebuilds its dynamics at
// rest at its placement pose. Run at every race start, placement and recovery.
//
// Kept from the arcade: only wheel 3's spin is reset (to the forward speed over
// its radius; the others keep theirs), and with the levels' front brake share
// of 1 the rear wheels have no brakes.

#include "game/race/car/CarLevels.h"
#include "game/race/records/CarState.h"

namespace cvn {

// Fresh dynamics with the level's constants (level below 1: BEGINNER, else
// level & 3), controls reset, put at the placement pose, contacts cleared;
// then the car's sounds are reset.
void InitCarDynamics(CarState& car);

void ApplyCarParams(CarState& car, const CarLevel& level);
// from's tyre constants into to; load = the wheel's half of its axle's static
// load, from the distance of the other axle and the wheelbase.
void ApplyWheelParams(CarState& car, const Wheel& from, Wheel& to, float other_axle_distance,
                      float wheelbase);
// max_steer: 540 degrees of steering wheel lock to lock over the steering ratio.
void SteeringSetup(CarState& car);
void ResetControls(CarState& car);
// orient = place_orient; position = place_base + orient x place_offset; wheels
// in the air; wheel and box points recomputed.
void PlaceFromPose(CarState& car);
// Contact and collision forces cleared; every road search starts at the root.
void ResetContacts(CarState& car);
// hit_box and bound_radius from the car model's collision box.
void SetCollisionBox(CarState& car);

} // namespace cvn
