#pragma once
// Link events: how the linked cabinets agree on a race (who joins track
// select and which track each picks, whose timer counts, which cars they
// choose), the liveness of nodes and the session reset. The race start is in
// LinkRaceStart.h, the link group's agreement in LinkGroup.h, the messages'
// vocabulary in LinkItems.h. Every event also returns to its sender, which
// applies it like any other node's.

#include "game/race/link/LinkItems.h"

#include <cstdint>

namespace cvn {

// Node link states (RaceSlot.link_state); 5 only marks a node as heard.
inline constexpr std::uint32_t kNodeGone = 0;
inline constexpr std::uint32_t kNodePresent = 1;
inline constexpr std::uint32_t kNodeInTrackSelect = 2;
inline constexpr std::uint32_t kNodeTrackChosen = 3;
inline constexpr std::uint32_t kNodeCommitted = 4;
inline constexpr std::uint32_t kNodeHeard = 5;

inline constexpr std::uint8_t kTournamentStarts = 2;

extern std::uint32_t gLinkNodeMask;
extern std::uint32_t gLinkAliveMask;
extern std::uint32_t gReadySince;
extern std::uint8_t gTrackGroupDone;
extern std::int16_t gViewOption;

// The handler of id 21.
std::int32_t OnLinkEvent(const std::uint8_t* message, std::uint16_t length);

void ResetLinkSession();
void SetNodeAlive(std::uint32_t node, std::uint32_t state);
void SendLinkHeartbeat(bool force);
// Reason changes nothing (5, 6 from the select screens, or the silent node's
// heard_at); nothing for the local node, a node not alive or past car select.
void DropLinkNode(std::uint32_t reason, std::uint32_t node);
void MarkNodeReady(std::uint32_t node);
void AssignDroneNumbers();

// Every global of the events back to its start (for tests).
void ResetLinkEvents();

} // namespace cvn
