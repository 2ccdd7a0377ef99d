#pragma once
// Engine, clutch and gearbox of the rear-driven cars: the pedals and gear
// become an engine speed and a drive torque shared out to wheels 2 and 3.
//
// Kept from the arcade: torque lookups interpolate with integer division toward
// zero, the automatic gearbox never shifts twice within one simulated second,
// and the automatic clutch grips by the engine's lead over a quarter of the
// driveline speed.

#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

// AutoShift (automatic gearbox), EngineTorque, the gear ratio, the rear axle
// speed, ClutchStep and the split of the drive torque.
void DrivetrainStep(CarState& car);

void AutoShift(CarState& car);
void EngineTorque(CarState& car);
void ClutchStep(CarState& car);

// The engine torque (ft*lb) of a 10 x 12 table at an engine speed in rpm and a
// throttle of 0..128.
std::int16_t TorqueLookup(std::int16_t rpm, std::int16_t throttle, bool throttle_enabled,
                          std::int16_t idle_drive, const std::int16_t* table);

// x + (y - x) n / d, dividing toward zero.
std::int16_t Lerp16(std::int16_t x, std::int16_t y, std::int16_t n, std::int16_t d);

} // namespace cvn
