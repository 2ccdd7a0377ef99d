#pragma once
// The race camera: the player's three views, the attract race's camera modes,
// the crash orbit and the fly-by, following the viewed car; and the keyed
// camera of the select screens.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

// 1 bumper, 2 cockpit, 3 chase, 4 orbit, 5 circling, 6 fixed point, 7 fly-by,
// 8 world-axis chase, 9 path, 10 front chase.
extern std::uint8_t gCameraMode;
// The last of modes 1..3 that ran.
extern std::uint8_t gLastView;
// The local car's special camera mode is on (SpecialCameraMode).
extern std::uint8_t gScriptedCamera;
extern float gChaseDistance;
extern float gChaseHeight;

// The viewed car's pose for this frame (rows of rotation: across, up, forward).
struct CameraPose
{
    Vec3 position;
    float rotation[9];
};
extern CameraPose gCameraBase;
// The eye and rotation of modes 3..10.
extern Vec3 gCameraEye;
extern float gCameraMatrix[9];
// Set by the select screens: the keyed camera moves on to its next key.
extern std::uint8_t gCameraKeysStart;

// From ResetCar for the viewed car; mode 0 also puts the base at the start.
void ResetCameraForCar(std::int16_t mode);
// Once per race frame, after the publish step.
void UpdateCamera();
// Race set-up: the fly-by toward the viewed car.
void StartFlyByCamera();
// The first screen camera back at the origin.
void ResetCameraTransform();
// Per frame on the select screens.
void PlayCameraKeys();
// The select camera back at its first key, not moving.
void ResetCameraKeys();

// lround(value x (33.333 / smoothed frame ms)^steps): a frame count given for
// 30 frames per second at the current rate (33.333 ms before the first frame).
[[nodiscard]] std::int32_t ScaleForFrameRate(float value, int steps);
// Rows across, up, forward for a view along direction.
void LookAtMatrix(const Vec3& direction, float out[9]);
// The eye's world offset from the viewed car for a chase back and up.
[[nodiscard]] Vec3 CameraOffset(float back, float up);

// Chase view, no script (for tests and the game reset).
void ResetGameCameras();

} // namespace cvn
