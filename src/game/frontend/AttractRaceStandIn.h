#pragma once
// STAND-IN for the attract race's calls into the race: choosing the track of
// the rotation and the slots, starting the race, its per-frame step and taking
// it down. Until the attract race runs the real race, each call is recorded
// (the frames only counted) and the start answers what the test asks.

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

struct AttractRaceStandIn
{
    std::vector<std::string> calls;
    std::uint64_t frames = 0;
    bool start_answer = true;
};

// "Start <track> <hud>": the track (-1 the next of the rotation) and the race
// start; the answer as told.
[[nodiscard]] bool StartAttractRaceCalls(std::int32_t track, bool hud);
// One frame of the running race.
void StepAttractRaceCalls();
// "End": the race taken down.
void EndAttractRaceCalls();

[[nodiscard]] AttractRaceStandIn& GetAttractRaceStandIn();
void ResetAttractRaceStandIn();

} // namespace cvn
