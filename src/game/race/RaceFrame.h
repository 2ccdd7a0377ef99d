#pragma once
// The main thread's race step, once per rendered frame inside the game
// update's hold of the simulation mutex: the local controls into the local
// car, every car extrapolated from its last step to the current tick time and
// published into its view record (render axes), and the crash, recovery and
// stuck-car watch of every live car. Nothing here locks the mutex again.
//
// Kept from the arcade: the published velocity keeps the simulation's
// down-positive vertical; the road word under a car changes only after it has
// been stable for more than 200 ms.

#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

// Brake, controls, pending respawns, publish, camera.
void BeginRaceFrame();
void CaptureLocalControls();
// Every live car into its view; inside the caller's hold of the mutex.
void PublishSimState();
// Render poses at tick time t: the cars of this cabinet from their last step,
// the others from their link reference.
void ExtrapolateCarsForRender(std::int32_t ticks);
// A road force of 31,623 lb or more on corner i dents its panel one level.
void UpdateCornerDamage(CarState& car, int corner);
// The cabinet switch read (always 0).
std::int32_t PollGameInputs();
// The whole race step of a frame, in order.
void UpdateRaceCars();

} // namespace cvn
