#pragma once
// The game flow's own words that other modules read (race start and end, the
// radio, the results) and the game settings taken once from the
// configuration. Main thread, process lifetime. The words several layers
// share (game mode, track, car colour, time-up flag, ...) are in core/GameShared.h.

#include <cstdint>

namespace cvn {

class Config;

inline constexpr std::uint8_t kLanguageJapanese = 1;
inline constexpr std::uint8_t kNoStation = 255;

// gGameClockMs when the race was set up; 0 once the radio lamp window closed.
extern std::int64_t gRaceStartTime;
extern std::uint8_t gRadioStation;
extern std::uint8_t gNextRadioStation;
extern std::uint8_t gAttractMusic;
extern std::int64_t gEndMusicTime;
extern std::int64_t gEndMusicDelayTime;
// Every node of the race reported GameMode 9 or is gone.
extern std::uint8_t gRaceReady;
extern std::uint8_t gCarVisualMade[8];
extern std::uint8_t gResultsShown;
extern std::uint32_t gLastHeartbeatTime;
extern std::uint8_t gSoundStarted;

extern std::uint8_t gTrackDifficultySetting[7];
extern std::uint8_t gTrackLapsSetting[7];
extern std::uint8_t gMetric;
extern std::uint8_t gLanguage;
extern std::uint8_t gRaceOptionSetting;
extern std::uint8_t gDroneSetting;
extern std::uint8_t gDemoRaceSounds;
extern std::uint8_t gMusicEnabled;
extern std::uint8_t gMusicEnabledSaved;

// The settings from the configuration and the fixed start values; white
// (8) is taken as the car colour only when the drone folders exist, else red.
void InitGameSettings(const Config& config, bool dronesPresent);

// Every word to its value at program start (for tests).
void ResetGameFlowState();

} // namespace cvn
