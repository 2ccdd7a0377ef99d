#pragma once
// The status record each linked cabinet keeps of itself and of every other
// node (index = node number): its game mode, track, slot flags and game
// timer, and when it was last heard. A node broadcasts its own status as a
// 128-byte packet when it changes, on a 50 ms resend while its own echo has
// not come back, and at least every 4 s.
//
// Changed on purpose: received status packets with a non-zero sequence are
// applied (sequence 0 is never sent and is dropped), so a node's own echo
// ends its resends and other nodes' records fill; a packet shorter than 128
// bytes or from a sender above 7 is refused at the offer.

#include "game/race/link/LinkRing.h"

#include <cstdint>

namespace cvn {

struct NetPacket;

inline constexpr int kLinkNodeCount = 8;
// A node counts as present this long after its last status.
inline constexpr std::uint32_t kNodeTimerMs = 8000;

struct LinkNode
{
    std::uint64_t seen_hash;
    std::uint32_t timer;
    std::uint32_t heard_at;
    std::uint32_t status_count;
    std::int32_t clock_offset;
    std::uint32_t last_sequence;
    std::uint32_t lost_count;
    // The status block.
    std::uint16_t game_mode;
    std::uint8_t track;
    std::uint8_t slot_flags;
    std::uint32_t timer_start;
    std::uint32_t timer_duration;
    // GameTimeNanos() when the node's track select began, 0 before; its low
    // 32 bits seed the race's car choice.
    std::uint64_t start_nanos;
};

extern LinkNode gLinkNodes[kLinkNodeCount];
extern LinkRing gStatusRing;
// Some node (this one included) is in track select with a running timer and
// in the same tournament as this one.
extern std::uint8_t gAnyNodeReady;

struct LinkStatusCounters
{
    std::uint32_t alloc_failed;
    std::uint32_t free_failed;
    std::uint32_t send_failed;
};
[[nodiscard]] const LinkStatusCounters& GetLinkStatusCounters();

void InitLinkStatus();
// Every simulation tick: this node's status out, the others' status in.
void UpdateLinkStatus();
// FoldHash8 of the node's status block while its timer lies in 3901..8000, else 0.
[[nodiscard]] std::uint64_t NodeStatusHash(std::uint32_t node);
// The node's game timer's time left on this clock, never negative.
[[nodiscard]] std::int32_t LinkNodeTimeLeft(std::uint32_t node);
void UpdateAnyNodeReady();
void BroadcastNodeStatus();

// The receive callback's branch for status packets (offer and delivery).
std::int32_t AcceptStatusPacket(const std::uint8_t* message, NetPacket** out, std::uint32_t length);
std::int32_t QueueStatusPacket(NetPacket* packet);
void ApplyNodeStatus(const NetPacket& packet);

// Records, ring (packets freed), times and counters back to process start;
// not ready (for tests).
void ResetLinkStatus();

} // namespace cvn
