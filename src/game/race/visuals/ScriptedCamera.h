#pragma once
// The local car's special camera mode: a camera sequence that holds the car
// while it is being placed, instead of the race's flight back to the road.
// Nothing in this game's screens starts one; game start-up turns it off.

#include <cstdint>

namespace cvn {

inline constexpr std::int16_t kScriptedCameraOff = 0;
inline constexpr std::int16_t kScriptedCameraOn = 1;
inline constexpr std::int16_t kScriptedCameraHold = 2;

// Off: the flag gScriptedCamera cleared. On: the flag set and the local car's
// pose saved as its respawn pose. Hold (the simulation step of the local car
// being placed while on): the car kept still at the saved pose. Other modes
// do nothing.
void SpecialCameraMode(std::int16_t mode);

} // namespace cvn
