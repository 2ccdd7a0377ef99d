#pragma once
// STAND-IN for the race-side calls of the game flow that other work provides:
// the effect nodes and the car visuals' set-up and hiding. Each records its call so tests see what
// the flow asked.

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

void RunEffectNodes();
void ReleaseAllEffectNodes();
void InitCarVisuals();
void HideCar(std::int16_t slot);

struct FlowRaceStandIn
{
    std::vector<std::string> calls;
    // RunEffectNodes only counts its frames, so a long run grows nothing.
    std::uint64_t effect_frames = 0;
};

FlowRaceStandIn& GetFlowRaceStandIn();
void ResetFlowRaceStandIn();

} // namespace cvn
