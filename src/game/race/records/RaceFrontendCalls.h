#pragma once
// The front end's calls that the race makes (the race HUD's checkpoint time,
// finish flag and time extension, the game-over screen, the tournament's laps
// option). The front end sits above the race, so the real ones come through
// hooks it installs. Without hooks (race tests without the front end) the
// calls are recorded instead and the tests choose the laps option; the running
// game, whose hooks are installed at start, keeps no record that would grow
// from race to race.

#include "core/GameVector.h"

#include <cstdint>
#include <vector>

namespace cvn {

// The HUD shows the race time of a passed checkpoint.
void ShowCheckpointTime();
// The map's finish flag at a render-axes position; hidden 1 hides it.
void SetFinishFlagMarker(const Vec3& position, std::uint8_t hidden);
// The HUD's time-extension display runs for ms.
void ShowTimeExtension(std::int32_t ms);
// The game-over screen: nonzero shows it, 0 takes it and the race HUD down.
void ShowGameOverScreen(int mode);
// The tournament's laps option (0: the track's own).
[[nodiscard]] std::int32_t TournamentLapsOption();

// The front end's real answers, installed at game start; for a null member
// the call is recorded below (the laps option answers the recorded value).
struct RaceFrontendHooks
{
    std::int32_t (*tournamentLapsOption)();
    void (*showCheckpointTime)();
    void (*setFinishFlagMarker)(const float position[3], std::uint8_t hidden);
    void (*showTimeExtension)(std::int32_t ms);
    void (*showGameOverScreen)(int mode);
};
void SetRaceFrontendHooks(const RaceFrontendHooks& hooks);

struct FinishFlagCall
{
    Vec3 position;
    std::uint8_t hidden;
};

struct RaceFrontendRecord
{
    int checkpoint_times = 0;
    std::vector<FinishFlagCall> finish_flags;
    std::vector<std::int32_t> time_extensions;
    std::vector<int> game_over_screens;
    std::int32_t laps_option = 0;
};

RaceFrontendRecord& GetRaceFrontendRecord();
void ResetRaceFrontendCalls();

} // namespace cvn
