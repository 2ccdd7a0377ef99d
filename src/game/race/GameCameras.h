#pragma once
// The race camera: the player's three views, the attract race's camera modes,
// the crash orbit and the fly-by, following the viewed car.

#include <cstdint>

namespace cvn {

// 1 bumper, 2 cockpit, 3 chase, 4 orbit, 5 circling, 6 fixed point, 7 fly-by,
// 8 world-axis chase, 9 path, 10 front chase.
extern std::uint8_t gCameraMode;
// The last of modes 1..3 that ran.
extern std::uint8_t gLastView;
// A scripted camera sequence drives the local car while it is being placed.
extern std::uint8_t gScriptedCamera;

// From ResetCar for the viewed car.
void ResetCameraForCar(std::int16_t mode);
// Once per race frame, after the publish step.
void UpdateCamera();
// One step of the scripted camera sequence for the local car.
void SpecialCameraMode(int mode);

// Chase view, no script (for tests and the game reset).
void ResetGameCameras();

} // namespace cvn
