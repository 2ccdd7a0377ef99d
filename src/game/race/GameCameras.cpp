#include "game/race/GameCameras.h"

#include "game/race/CrashWatch.h"

namespace cvn {
namespace {

constexpr std::uint8_t kChaseView = 3;

} // namespace

std::uint8_t gCameraMode = kChaseView;
std::uint8_t gLastView = kChaseView;
std::uint8_t gScriptedCamera = 0;

// STAND-IN for the game cameras: the camera record comes with the cameras;
// until then a car reset leaves no camera state to clear.
void ResetCameraForCar(std::int16_t) {}

// STAND-IN for the game cameras: no camera is placed yet; the frame step the
// camera update also runs, the blink and visual refresh of the cars, does run.
void UpdateCamera()
{
    RefreshCarVisuals();
}

// STAND-IN for the scripted camera sequence (see UpdateCamera).
void SpecialCameraMode(int) {}

void ResetGameCameras()
{
    gCameraMode = kChaseView;
    gLastView = kChaseView;
    gScriptedCamera = 0;
}

} // namespace cvn
