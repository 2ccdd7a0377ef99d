#include "game/race/FlowLinkStandIn.h"

#include "core/GameTimer.h"

#include <fmt/format.h>

namespace cvn {
namespace {

constexpr std::int32_t kStartCountdown = 3;
constexpr std::int32_t kStartCountdownMs = 3999;
constexpr std::int32_t kLinkRaceStartMs = 10000;
constexpr std::uint8_t kCountdownPhase = 3;

FlowLinkStandIn gStandIn;

} // namespace

std::uint32_t gLinkNodeMask = 0;
std::int32_t gRaceCountdown = 0;
std::uint8_t gRaceStartPhase = 0;
std::uint8_t gRaceSettingsSeen = 0;
std::uint8_t gAnyNodeReady = 0;

// STAND-IN for the link start-up (see the header).
void InitLink()
{
    gStandIn.calls.emplace_back("InitLink");
}

// STAND-IN for the node liveness of the link status (see the header).
void SetNodeAlive(int node, int alive)
{
    gStandIn.calls.push_back(fmt::format("SetNodeAlive {} {}", node, alive));
}

// STAND-IN for the link heartbeat (see the header).
void SendLinkHeartbeat(bool force)
{
    static_cast<void>(force);
    ++gStandIn.heartbeats;
}

// STAND-IN for the end of a link session (see the header).
void ResetLinkSession()
{
    gStandIn.calls.emplace_back("ResetLinkSession");
}

// STAND-IN for the race start agreement (see the header).
void BroadcastRaceStatus()
{
    if (gRaceStartPhase == kCountdownPhase - 1) {
        gRaceCountdown = kStartCountdown;
        SetTimer(kStartCountdownMs);
        gRaceStartPhase = kCountdownPhase;
        return;
    }
    // The master's broadcast comes straight back on a single cabinet.
    gRaceCountdown = GetTimerRemaining() / 1000;
}

// STAND-IN for the link race start (see the header).
void BeginLinkRace()
{
    gStandIn.calls.emplace_back("BeginLinkRace");
    gRaceCountdown = kStartCountdown;
    SetTimer(kLinkRaceStartMs);
}

// STAND-IN for the node status (see the header).
std::uint32_t LinkNodeAliveTime(int node)
{
    if (node < 0 || node >= kLinkNodeCount) {
        return 0;
    }
    return gStandIn.alive_time[node];
}

FlowLinkStandIn& GetFlowLinkStandIn()
{
    return gStandIn;
}

void ResetFlowLinkStandIn()
{
    gStandIn = FlowLinkStandIn{};
    gLinkNodeMask = 0;
    gRaceCountdown = 0;
    gRaceStartPhase = 0;
    gRaceSettingsSeen = 0;
    gAnyNodeReady = 0;
}

} // namespace cvn
