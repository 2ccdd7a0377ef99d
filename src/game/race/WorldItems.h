#pragma once
// The track's items and object behaviours: pickups, crowds, flags and fog
// zones that a car sets off.

#include <cstdint>

namespace cvn {

// Per race frame for the viewed car and the drones simulated here.
void CheckWorldTriggers(std::int16_t slot);

} // namespace cvn
