#pragma once
// The race simulation's 5 ms step, run by the simulation thread with the
// simulation mutex held: the remote cars' states, the dead reckoning of every
// car, the local car's physics step, the scheduled drone steps and the car
// sounds. Every car turns the tick time since its own last step into its time
// step, so a drone stepped every fourth tick steps 20 ms at a time.
//
// Kept from the arcade: a car's time step is clamped to 1..100 ms before its
// scale (a 32-bit wrap of the tick counter gives one 1 ms step); with 7 drones
// on this cabinet each is stepped once in 4 ticks. Changed on purpose: with 4,
// 5 or 6 drones, which the arcade's table stepped only the first three of, two
// drones are stepped each tick in turn.

#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

// Ticks of 10 us to seconds.
inline constexpr float kSecondsPerTick = 0.00001f;

void SimTick();

// The newest received state of every other cabinet's live car into its record.
void ApplyRemoteCarStates();
// Every live car dead-reckoned from its link reference to tick time t.
void ExtrapolateCars(std::int32_t ticks);
void StepLocalCar(std::int32_t ticks);
// This tick's share of the drones simulated here.
void StepDrones(std::int32_t ticks);
// The car's time step since its last step, then its physics (or its placement).
void StepCar(std::int16_t slot, std::int32_t ticks);
// render_vel, render_pos and the attitude blend from the link reference s
// seconds on; beyond 2 s the car is parked 200 ft below its reference.
void ExtrapolateCar(CarState& car, float seconds);

// The schedule row for a number of drones on this cabinet.
[[nodiscard]] std::int16_t DroneScheduleRow(std::int16_t droneCount);

} // namespace cvn
