#include "game/race/FlowRaceStandIn.h"

#include <fmt/format.h>

namespace cvn {
namespace {

FlowRaceStandIn gStandIn;

void Record(std::string call)
{
    gStandIn.calls.push_back(std::move(call));
}

} // namespace

// STAND-IN for the effect nodes' frame (see the header).
void RunEffectNodes()
{
    ++gStandIn.effect_frames;
}

// STAND-IN for the effect nodes' release (see the header).
void ReleaseAllEffectNodes()
{
    Record("ReleaseAllEffectNodes");
}

// STAND-IN for the car visuals' race set-up (see the header).
void InitCarVisuals()
{
    Record("InitCarVisuals");
}

// STAND-IN for hiding a car's visual (see the header).
void HideCar(std::int16_t slot)
{
    Record(fmt::format("HideCar {}", slot));
}

FlowRaceStandIn& GetFlowRaceStandIn()
{
    return gStandIn;
}

void ResetFlowRaceStandIn()
{
    gStandIn = FlowRaceStandIn{};
}

} // namespace cvn
