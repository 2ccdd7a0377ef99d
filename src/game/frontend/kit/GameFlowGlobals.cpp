/*
 * Defines the game-flow words and the settings copies and fills them from the configuration.
 * InitGameSettings writes both the shared per-track difficulty and lap words and this module's
 * copies of them. It also sets the fixed start values for race option, drones, sounds and music
 * and picks a random attract music. ResetGameFlowState zeroes this module's words and
 * gNameEntryActive, but leaves the shared track, colour and damage words as they are.
 */
#include "game/frontend/kit/GameFlowGlobals.h"

#include "core/Config.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr std::uint32_t kAttractMusicCount = 7;
constexpr std::uint8_t kDefaultDroneSetting = 2;

} // namespace

std::int64_t gRaceStartTime = 0;
std::uint8_t gRadioStation = 0;
std::uint8_t gNextRadioStation = 0;
std::uint8_t gAttractMusic = 0;
std::int64_t gEndMusicTime = 0;
std::int64_t gEndMusicDelayTime = 0;
std::uint8_t gRaceReady = 0;
std::uint8_t gCarVisualMade[8] = {};
std::uint8_t gResultsShown = 0;
std::uint32_t gLastHeartbeatTime = 0;
std::uint8_t gSoundStarted = 0;

std::uint8_t gTrackDifficultySetting[7] = {};
std::uint8_t gTrackLapsSetting[7] = {};
std::uint8_t gMetric = 0;
std::uint8_t gLanguage = 0;
std::uint8_t gRaceOptionSetting = 0;
std::uint8_t gDroneSetting = 0;
std::uint8_t gDemoRaceSounds = 0;
std::uint8_t gMusicEnabled = 0;
std::uint8_t gMusicEnabledSaved = 0;

void InitGameSettings(const Config& config, bool dronesPresent)
{
    // The loop writes the setting arrays, which hold 7 entries each, so kTrackCount has to stay at
    // most 7.
    for (std::size_t track = 0; track < kTrackCount; ++track) {
        gTrackDifficulty[track] = config.tracks[track].difficulty;
        gTrackDifficultySetting[track] = config.tracks[track].difficulty;
        gTrackLaps[track] = config.tracks[track].laps;
        gTrackLapsSetting[track] = config.tracks[track].laps;
    }
    gMetric = config.metric ? 1 : 0;
    gShowDamage = config.show_damage ? 1 : 0;
    gLanguage = static_cast<std::uint8_t>(config.language);
    // Only white depends on the drone folders: without them it becomes red, and every other colour
    // passes through unchanged.
    gCarColour =
        config.car_color == CarColorWhite && !dronesPresent ? CarColorRed : config.car_color;
    gGameSettingsApplied = true;
    gRaceOption = 1;
    // The setting copies start equal to the live values set here (race option 1, and music and
    // demo sounds on).
    gRaceOptionSetting = gRaceOption;
    gDroneSetting = kDefaultDroneSetting;
    gRaceSoundsEnabled = 1;
    gDemoRaceSounds = 1;
    gMusicEnabled = 1;
    gMusicEnabledSaved = 1;
    // Picks an attract music value below 7.
    gAttractMusic = static_cast<std::uint8_t>(RandomBelow(kAttractMusicCount));
    gEndMusicTime = 0;
    gEndMusicDelayTime = 0;
    gSoundStarted = 0;
    gLastHeartbeatTime = 0;
}

void ResetGameFlowState()
{
    gNameEntryActive = 0;
    gRaceStartTime = 0;
    gRadioStation = 0;
    gNextRadioStation = 0;
    gAttractMusic = 0;
    gEndMusicTime = 0;
    gEndMusicDelayTime = 0;
    gRaceReady = 0;
    // Clears all eight per-car visual flags.
    std::fill(std::begin(gCarVisualMade), std::end(gCarVisualMade), std::uint8_t{0});
    gResultsShown = 0;
    gLastHeartbeatTime = 0;
    gSoundStarted = 0;
    std::fill(std::begin(gTrackDifficultySetting), std::end(gTrackDifficultySetting),
              std::uint8_t{0});
    std::fill(std::begin(gTrackLapsSetting), std::end(gTrackLapsSetting), std::uint8_t{0});
    gMetric = 0;
    gLanguage = 0;
    gRaceOptionSetting = 0;
    gDroneSetting = 0;
    gDemoRaceSounds = 0;
    gMusicEnabled = 0;
    gMusicEnabledSaved = 0;
}

} // namespace cvn
