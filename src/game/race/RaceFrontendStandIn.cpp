#include "game/race/RaceFrontendStandIn.h"

#include "core/GameShared.h"
#include "game/race/RaceState.h"

namespace cvn {
namespace {

RaceFrontendStandIn gStandIn;
RaceFrontendHooks gHooks{};

} // namespace

// STAND-IN for the race HUD's checkpoint time (see the header).
void ShowCheckpointTime()
{
    ++gStandIn.checkpoint_times;
}

// STAND-IN for the race HUD's finish flag (see the header).
void SetFinishFlagMarker(const Vec3& position, std::uint8_t hidden)
{
    gStandIn.finish_flags.push_back({position, hidden});
}

// STAND-IN for the race HUD's time extension (see the header).
void ShowTimeExtension(std::int32_t ms)
{
    gStandIn.time_extensions.push_back(ms);
}

// STAND-IN for the game-over screen (see the header).
void ShowGameOverScreen(int mode)
{
    if (gHooks.showGameOverScreen != nullptr) {
        gHooks.showGameOverScreen(mode);
        return;
    }
    gStandIn.game_over_screens.push_back(mode);
}

// STAND-IN for the game options (see the header).
std::int32_t TournamentLapsOption()
{
    if (gHooks.tournamentLapsOption != nullptr) {
        return gHooks.tournamentLapsOption();
    }
    return gStandIn.laps_option;
}

RaceFrontendStandIn& GetRaceFrontendStandIn()
{
    return gStandIn;
}

void SetRaceFrontendHooks(const RaceFrontendHooks& hooks)
{
    gHooks = hooks;
}

void ResetRaceFrontendStandIn()
{
    gStandIn = RaceFrontendStandIn{};
    gHooks = RaceFrontendHooks{};
}

} // namespace cvn
