#pragma once
// STAND-IN for the game settings that the select screens send to the other
// cabinets with the car choice (the game start fills them from the
// configuration); settable by tests until the game flow comes.

#include "core/GameShared.h"

#include <cstdint>

namespace cvn {

extern std::uint8_t gTrackDifficultySetting[kTrackCount];
extern std::uint8_t gTrackLapsSetting[kTrackCount];
extern std::uint8_t gRaceOptionSetting;

void ResetGameSettingsStandIn();

} // namespace cvn
