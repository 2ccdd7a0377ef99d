#pragma once
// Link events and the race agreement between linked cabinets: the link group
// this cabinet has agreed on and the race settings it broadcasts.

#include <cstdint>
#include <span>
#include <vector>

namespace cvn {

inline constexpr std::uint32_t kNoLinkGroup = 255;

// The agreed link group 0..15, 255 none.
extern std::uint32_t gLinkGroup;

// op 0 resets, op 1 sets this node's proposal, op 2 runs the agreement (every
// simulation tick); returns gLinkGroup.
std::uint32_t UpdateLinkGroup(std::int32_t op, std::int32_t value);
// Every simulation tick: the race settings while this node leads a start.
void BroadcastRaceSettings();

inline constexpr std::uint16_t kCarFinishedEvent = 266;

struct LinkEventItem
{
    std::uint8_t id;
    std::int32_t value;
};

struct SentLinkEvent
{
    std::uint16_t event;
    std::vector<LinkEventItem> items;
};

// Sends an event with its items to every node of the group, this one too.
void SendLinkEvent(std::uint16_t event, std::span<const LinkEventItem> items);
// The events sent since the last reset (a record kept for tests until the
// link events come).
[[nodiscard]] const std::vector<SentLinkEvent>& SentLinkEvents();

// No group (for tests and the game reset).
void ResetLinkEvents();

} // namespace cvn
