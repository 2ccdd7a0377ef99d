#include "game/frontend/GameSettings.h"

#include <algorithm>
#include <iterator>

namespace cvn {

// STAND-IN values (see the header): the game start sets them.
std::uint8_t gTrackDifficultySetting[kTrackCount];
std::uint8_t gTrackLapsSetting[kTrackCount];
std::uint8_t gRaceOptionSetting = 1;

void ResetGameSettingsStandIn()
{
    std::fill(std::begin(gTrackDifficultySetting), std::end(gTrackDifficultySetting),
              std::uint8_t{0});
    std::fill(std::begin(gTrackLapsSetting), std::end(gTrackLapsSetting), std::uint8_t{0});
    gRaceOptionSetting = 1;
}

} // namespace cvn
