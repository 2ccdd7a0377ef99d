#include "game/frontend/CarSelect.h"

#include "core/GameShared.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/StandInCalls.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"

#include <iterator>

namespace cvn {
namespace {

constexpr std::uint16_t kRaceLoadMode = 7;

} // namespace

std::function<void()> gCarSelectStandInStep;

// STAND-IN for the car select frame (see the header).
void UpdateCarSelect()
{
    ++GetFrontendStandInFrames().car_select;
    if (gCarSelectStandInStep) {
        gCarSelectStandInStep();
    }
}

// STAND-IN for the car select confirmation (see the header).
void UpdateCarSelectConfirm()
{
    FrontendStandInCalls().emplace_back("UpdateCarSelectConfirm");
    BeginLinkRace();
    ShowLogoScreen(true, true);
    gGameMode = kRaceLoadMode;
}

// STAND-IN for car select's colour names (see the header).
const char* CarColourName(std::uint8_t colour)
{
    static constexpr const char* kNames[] = {"RED",  "GREEN", "BLUE",   "PURPLE", "YELLOW",
                                             "TEAL", "BLACK", "ORANGE", "WHITE"};
    return colour < std::size(kNames) ? kNames[colour] : "??????";
}

} // namespace cvn
