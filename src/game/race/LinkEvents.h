#pragma once
// Link events and the race agreement between linked cabinets: the link group
// this cabinet has agreed on and the race settings it broadcasts.

#include <cstdint>

namespace cvn {

inline constexpr std::uint32_t kNoLinkGroup = 255;

// The agreed link group 0..15, 255 none.
extern std::uint32_t gLinkGroup;

// op 0 resets, op 1 sets this node's proposal, op 2 runs the agreement (every
// simulation tick); returns gLinkGroup.
std::uint32_t UpdateLinkGroup(std::int32_t op, std::int32_t value);
// Every simulation tick: the race settings while this node leads a start.
void BroadcastRaceSettings();

// No group (for tests and the game reset).
void ResetLinkEvents();

} // namespace cvn
