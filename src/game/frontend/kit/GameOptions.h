#pragma once
// The game options a tournament controller sends over the link and the view
// selection read from the cabinet switches each frame. (The game timer is
// core/GameTimer.h; the option mode and the mask of nodes in tournament play
// are shared words in core/GameShared.h, as the link reads them too.)
//
// Kept from the arcade: the forced-choice bytes use 255 for "not forced" and
// their readers test them as signed bytes.

#include <cstdint>

namespace cvn {

inline constexpr std::uint8_t kOptionNotForced = 255;

extern std::uint8_t gOptionTrack;
extern std::uint8_t gOptionCar;
extern std::uint8_t gOptionTransmission;
extern std::uint8_t gOptionDrones;
extern std::uint8_t gOptionFlag;
extern std::uint16_t gOptionLaps;

// The option word of the link's options event and its lap count.
void DecodeGameOptions(std::uint32_t word, std::int16_t count);

// Every frame after ReadSwitches: the view from the switch words, and link
// event 270 when a tournament asks for it or the latched view changed.
void UpdateViewSelect();

// Tournament play run by its controller's options (gOptionMode nonzero).
[[nodiscard]] bool IsControlledTournament();

// Everything 0 (for tests and the game start).
void ResetGameOptions();

} // namespace cvn
