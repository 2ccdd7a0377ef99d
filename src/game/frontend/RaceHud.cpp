#include "game/frontend/RaceHud.h"

#include "game/frontend/StandInCalls.h"

namespace cvn {

// STAND-IN for building the race HUD (see the header).
void ShowRaceHud()
{
    FrontendStandInCalls().emplace_back("ShowRaceHud");
}

// STAND-IN for taking the race HUD down (see the header).
void HideRaceHud()
{
    FrontendStandInCalls().emplace_back("HideRaceHud");
}

// STAND-IN for the radio overlay (see the header).
void ShowRadioOverlay()
{
    FrontendStandInCalls().emplace_back("ShowRadioOverlay");
}

// STAND-IN for the track map's name (see the header).
void ResetTrackMapName()
{
    FrontendStandInCalls().emplace_back("ResetTrackMapName");
}

} // namespace cvn
