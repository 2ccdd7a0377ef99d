/*
 * Switches the local car's special camera flag and, while it is on, pins that car to the pose
 * saved when it was switched on. On copies position and rotation into the respawn fields; Hold
 * copies them back and zeroes both velocities.
 */
#include "game/race/visuals/ScriptedCamera.h"

#include "core/FixedFrame.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/GameCameras.h"

#include <algorithm>
#include <iterator>

namespace cvn {

void SpecialCameraMode(std::int16_t mode)
{
    // With no valid local slot every mode does nothing.
    if (gLocalSlot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[gLocalSlot];
    switch (mode) {
    case kScriptedCameraOff:
        gScriptedCamera = 0;
        break;
    case kScriptedCameraOn:
        gScriptedCamera = 1;
        car.respawn_pos = car.position;
        std::copy(Orient(car), Orient(car) + 9, car.respawn_orient);
        break;
    case kScriptedCameraHold:
        // Hold does nothing unless On has run since the last Off.
        if (gScriptedCamera == 0) {
            break;
        }
        car.position = car.respawn_pos;
        std::copy(std::begin(car.respawn_orient), std::end(car.respawn_orient), Orient(car));
        FrameFloatToFixed(car.orient_frame);
        car.world_vel = {};
        car.ang_vel = {};
        break;
    default:
        break;
    }
}

} // namespace cvn
