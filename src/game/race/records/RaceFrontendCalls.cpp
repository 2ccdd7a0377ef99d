/*
 * Routes each front-end call of the race through the installed hook of that call. When that hook
 * is null, the call is appended to a record that tests can read instead. The laps option answers
 * gRecord.laps_option in that case.
 */
#include "game/race/records/RaceFrontendCalls.h"

#include "core/GameShared.h"
#include "game/race/records/RaceState.h"

namespace cvn {
namespace {

RaceFrontendRecord gRecord;
RaceFrontendHooks gHooks{};

} // namespace

void ShowCheckpointTime()
{
    if (gHooks.showCheckpointTime != nullptr) {
        gHooks.showCheckpointTime();
        return;
    }
    ++gRecord.checkpoint_times;
}

void SetFinishFlagMarker(const Vec3& position, std::uint8_t hidden)
{
    if (gHooks.setFinishFlagMarker != nullptr) {
        // The hook takes a plain float array, so the Vec3 is copied into one that lives only for
        // the call.
        const float point[3] = {position.x, position.y, position.z};
        gHooks.setFinishFlagMarker(point, hidden);
        return;
    }
    gRecord.finish_flags.push_back({position, hidden});
}

void ShowTimeExtension(std::int32_t ms)
{
    if (gHooks.showTimeExtension != nullptr) {
        gHooks.showTimeExtension(ms);
        return;
    }
    gRecord.time_extensions.push_back(ms);
}

void ShowGameOverScreen(int mode)
{
    if (gHooks.showGameOverScreen != nullptr) {
        gHooks.showGameOverScreen(mode);
        return;
    }
    gRecord.game_over_screens.push_back(mode);
}

// The game options' laps, or the tests' choice without hooks.
std::int32_t TournamentLapsOption()
{
    if (gHooks.tournamentLapsOption != nullptr) {
        return gHooks.tournamentLapsOption();
    }
    return gRecord.laps_option;
}

RaceFrontendRecord& GetRaceFrontendRecord()
{
    return gRecord;
}

void SetRaceFrontendHooks(const RaceFrontendHooks& hooks)
{
    // The whole set is replaced, so a member left null here switches that call back to recording.
    gHooks = hooks;
}

void ResetRaceFrontendCalls()
{
    // Clears the record and the hooks together, so every call records again afterwards.
    gRecord = RaceFrontendRecord{};
    gHooks = RaceFrontendHooks{};
}

} // namespace cvn
