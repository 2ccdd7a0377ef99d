#pragma once
// STAND-IN for the link layer's calls that the game flow makes (link session,
// node liveness, heartbeat, the race start agreement and countdown). The link
// session work provides the real ones under these names; until then each call
// is recorded so tests see what the flow asked, and tests set the node words.
// Single-cabinet play needs nothing more: no other node exists.

#include "game/race/LinkNodeStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

// Bit n: node n takes part in the race being started.
extern std::uint32_t gLinkNodeMask;
// Whole seconds left of the start countdown; 0 or less starts the race.
extern std::int32_t gRaceCountdown;
// The race start's phase (2 once the race is set up).
extern std::uint8_t gRaceStartPhase;
// The once-per-frame latch of the race settings event.
extern std::uint8_t gRaceSettingsSeen;
// Some node reported itself ready.
extern std::uint8_t gAnyNodeReady;

void InitLink();
void SetNodeAlive(int node, int alive);
void SendLinkHeartbeat(bool force);
void ResetLinkSession();
// Car select's start of the race agreement: the countdown at 3.
void BeginLinkRace();
// In race start phase 2: the countdown at 3 with 3999 ms on the timer and
// phase 3; later calls take the timer's whole seconds.
void BroadcastRaceStatus();
// Milliseconds the node counts as alive for; 0 once it went silent.
[[nodiscard]] std::uint32_t LinkNodeAliveTime(int node);

struct FlowLinkStandIn
{
    std::vector<std::string> calls;
    // Heartbeats are only counted, so a long run grows nothing.
    std::uint64_t heartbeats = 0;
    std::uint32_t alive_time[kLinkNodeCount]{};
};

FlowLinkStandIn& GetFlowLinkStandIn();
void ResetFlowLinkStandIn();

} // namespace cvn
