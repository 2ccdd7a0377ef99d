#include "game/race/Checkpoints.h"

namespace cvn {

std::uint32_t gCheckpointCount = 0;
RaceRoute gRaceRoute{};

// STAND-IN for the checkpoint set-up of a track load: the checkpoint tables
// and their snapping to the road come with checkpoints, laps and race timing.
void InitCheckpoints() {}

void ResetCheckpointState()
{
    gCheckpointCount = 0;
    gRaceRoute = RaceRoute{};
}

} // namespace cvn
