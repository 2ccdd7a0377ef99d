#include "game/frontend/AttractRaceStandIn.h"

#include <fmt/format.h>

namespace cvn {
namespace {

AttractRaceStandIn gStandIn;

} // namespace

// STAND-IN for the attract race's start (see the header).
bool StartAttractRaceCalls(std::int32_t track, bool hud)
{
    gStandIn.calls.push_back(fmt::format("Start {} {}", track, hud ? 1 : 0));
    return gStandIn.start_answer;
}

// STAND-IN for the attract race's frame (see the header).
void StepAttractRaceCalls()
{
    ++gStandIn.frames;
}

// STAND-IN for taking the attract race down (see the header).
void EndAttractRaceCalls()
{
    gStandIn.calls.emplace_back("End");
}

AttractRaceStandIn& GetAttractRaceStandIn()
{
    return gStandIn;
}

void ResetAttractRaceStandIn()
{
    gStandIn = AttractRaceStandIn{};
}

} // namespace cvn
