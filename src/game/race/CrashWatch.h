#pragma once
// The race frame's watch over the cars: a crashed car leaves the race after
// the crash delay (shorter with each crash of the viewed car), a crawling car
// is sent back after a while, the abort button sends the viewed car back, the
// viewed car's wrong-way angle, and a recovered car's ghost blink until it is
// solid again 5 s later.

#include <cstdint>

namespace cvn {

// How long a crashed car stays before it leaves the race (ms).
extern std::int16_t gCrashDelayMs;
// Where the viewed car should head when it drives the wrong way (radians).
extern float gWrongWayAngle;

// Every race frame for each live car.
void UpdateCrashTimer(std::int16_t slot);
// The abort button: the car leaves the race (not in the first 5 s).
void RespawnCar(std::int16_t slot);
// Every race frame: stuck cars and the viewed car's direction.
void CheckStuckCars();
// Every frame from the camera update: the ghosts' blink, visuals built.
void RefreshCarVisuals();
// The car races normally (for the HUD).
[[nodiscard]] bool CarIsActive(std::int16_t slot);

// Crash delay 3500 ms, no wrong-way angle (for tests and the game reset).
void ResetCrashWatch();

} // namespace cvn
