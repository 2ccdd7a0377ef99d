/*
 * Keeps one status record per node and exchanges them by broadcast. Each simulation tick,
 * UpdateLinkStatus copies this node's game state into its own record, counts down the other
 * records' presence timers, applies the queued status packets and broadcasts its own status when
 * needed. A received packet passes through AcceptStatusPacket at the offer (checks, arrival time,
 * allocation) and QueueStatusPacket at delivery, and waits in gStatusRing until the tick applies
 * it. Each broadcast carries the hash this node holds of every node's block, so a peer whose view
 * of this node is stale shows up as a mismatched seen_hash and causes a resend. InitLinkStatus
 * must run first; ResetLinkStatus leaves the layer idle until the next init.
 */
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkClock.h"

#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/LittleEndian.h"
#include "core/SimulationThread.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkTransport.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>

namespace cvn {
namespace {

// A record's hash is published only while its timer is above this. With the timer starting at
// 8000, a node not heard from for more than 4100 ms reports hash 0.
constexpr std::uint32_t kHashedAbove = 3900;
constexpr std::int32_t kPeriodicMs = 4000;
constexpr std::int32_t kResendMs = 50;
constexpr std::int32_t kQueued = 1;
constexpr std::int32_t kDropped = 2;
constexpr NetAddress kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct StatusState
{
    // LinkClock when each sender's latest packet was offered. ApplyNodeStatus reads it later, so
    // clock_offset and heard_at use the arrival time, not the tick that drained the ring.
    std::uint32_t received_at[kLinkNodeCount];
    LinkStatusCounters counters;
    std::uint32_t last_countdown;
    bool counted_down;
    std::uint32_t last_check;
    std::uint32_t last_send;
    std::uint32_t sequence;
    LinkNode* local;
    bool ready;
};

StatusState gStatus{};

// Packs the block little-endian: mode at 0, track at 2, flags at 3, timer start at 4, duration at
// 8, and start_nanos as two words at 16 and 20. Bytes 12..15 stay zero. ReadBlock must mirror
// these offsets, and both the hash and the broadcast use this layout.
std::array<std::uint8_t, kStatusBlockSize> BlockBytes(const LinkNode& node)
{
    std::array<std::uint8_t, kStatusBlockSize> block{};
    WriteU16(block.data(), node.game_mode);
    block[2] = node.track;
    block[3] = node.slot_flags;
    WriteU32(block.data() + 4, node.timer_start);
    WriteU32(block.data() + 8, node.timer_duration);
    WriteU32(block.data() + 16, static_cast<std::uint32_t>(node.start_nanos));
    WriteU32(block.data() + 20, static_cast<std::uint32_t>(node.start_nanos >> 32));
    return block;
}

void ReadBlock(const std::uint8_t* block, LinkNode& node)
{
    node.game_mode = ReadU16(block);
    node.track = block[2];
    node.slot_flags = block[3];
    node.timer_start = ReadU32(block + 4);
    node.timer_duration = ReadU32(block + 8);
    node.start_nanos = static_cast<std::uint64_t>(ReadU32(block + 16)) |
                       (static_cast<std::uint64_t>(ReadU32(block + 20)) << 32);
}

bool LocalNode(std::uint32_t node)
{
    return node == gLocalSlot;
}

// Subtracts the time since the previous call from every other node's timer, stopping at 0; the
// first call only records the time. With calls 16 ms apart, a timer of 8000 reaches 0 after 500
// calls without a status. The local record is skipped, so it stays at kNodeTimerMs.
void CountDownNodeTimers()
{
    const std::uint32_t now = LinkClock();
    if (gStatus.counted_down) {
        const std::uint32_t d = now - gStatus.last_countdown;
        for (std::uint32_t n = 0; n < kLinkNodeCount; ++n) {
            if (!LocalNode(n)) {
                gLinkNodes[n].timer = gLinkNodes[n].timer > d ? gLinkNodes[n].timer - d : 0;
            }
        }
    }
    gStatus.counted_down = true;
    gStatus.last_countdown = now;
}

void DrainStatusRing()
{
    NetPacket* packet = nullptr;
    // Bounded to one ring's capacity per tick.
    for (std::uint32_t i = 0; i < kLinkRingCapacity && RingPop(gStatusRing, packet) == 0; ++i) {
        ApplyNodeStatus(*packet);
        if (FreePacketChain(packet) != kNetOk) {
            ++gStatus.counters.free_failed;
        }
    }
}

void SendStatusIfChanged()
{
    const std::uint64_t h = NodeStatusHash(gLocalSlot);
    bool changed = false;
    for (LinkNode& node : gLinkNodes) {
        // A remote seen_hash holds the hash that node last reported for this node, so a mismatch
        // means its view is stale. Storing h stops the same mismatch from forcing another send
        // before that node's next status arrives. Records with timer 0 are ignored.
        if (node.timer != 0 && node.seen_hash != h) {
            node.seen_hash = h;
            changed = true;
        }
    }
    // This node's own broadcast comes back through the loopback, and ApplyNodeStatus stores its
    // sequence in local->last_sequence. Until then the status is resent every 50 ms.
    const bool unanswered =
        gStatus.sequence != gStatus.local->last_sequence && LinkAge(gStatus.last_send) > kResendMs;
    if (LinkAge(gStatus.last_check) > kPeriodicMs || unanswered || changed) {
        gStatus.last_check = LinkClock();
        BroadcastNodeStatus();
    }
}

} // namespace

LinkNode gLinkNodes[kLinkNodeCount];
LinkRing gStatusRing{};
std::uint8_t gAnyNodeReady = 0;

const LinkStatusCounters& GetLinkStatusCounters()
{
    return gStatus.counters;
}

void InitLinkStatus()
{
    ClearRing(gStatusRing);
    std::fill(std::begin(gLinkNodes), std::end(gLinkNodes), LinkNode{});
    gStatus = StatusState{};
    // BroadcastNodeStatus increments before writing, so the first packet carries 2. This leaves
    // last_sequence 0 meaning nothing has been received yet.
    gStatus.sequence = 1;
    for (LinkNode& node : gLinkNodes) {
        node.heard_at = 1;
    }
    // The modulo keeps the pointer inside the array. The local timer is set full and never counted
    // down, so this node's own hash stays published.
    gStatus.local = &gLinkNodes[gLocalSlot % kLinkNodeCount];
    gStatus.local->timer = kNodeTimerMs;
    gStatus.ready = true;
}

void UpdateLinkStatus()
{
    // Null before InitLinkStatus and after ResetLinkStatus.
    if (gStatus.local == nullptr) {
        return;
    }
    LinkNode& local = *gStatus.local;
    local.game_mode = gGameMode;
    local.track = static_cast<std::uint8_t>(gTrackIndex);
    local.timer_duration = static_cast<std::uint32_t>(GetTimerDuration());
    local.timer_start = static_cast<std::uint32_t>(GetTimerStart());
    local.slot_flags = gRaceSlot[gLocalSlot % kLinkNodeCount].flags;
    // Counting down before draining keeps records refreshed this tick at the full 8000 ms.
    // Draining before sending lets the statuses just received feed the seen_hash comparison.
    CountDownNodeTimers();
    DrainStatusRing();
    SendStatusIfChanged();
}

std::uint64_t NodeStatusHash(std::uint32_t node)
{
    if (node >= kLinkNodeCount) {
        return 0;
    }
    const LinkNode& record = gLinkNodes[node];
    if (record.timer <= kHashedAbove || record.timer > kNodeTimerMs) {
        return 0;
    }
    const auto block = BlockBytes(record);
    return FoldHash8(block.data(), block.size());
}

std::int32_t LinkNodeTimeLeft(std::uint32_t node)
{
    if (node >= kLinkNodeCount) {
        return 0;
    }
    const LinkNode& record = gLinkNodes[node];
    // clock_offset moves this clock onto the other node's clock, where its timer_start was taken.
    // Example: start 1000, duration 30000 and node clock 25000 give 6000 ms. Past the end, the
    // signed difference is negative and clamps to 0.
    const std::uint32_t nodeClock = LinkClock() + static_cast<std::uint32_t>(record.clock_offset);
    const auto left =
        static_cast<std::int32_t>(record.timer_start + record.timer_duration - nodeClock);
    return std::max(left, 0);
}

void UpdateAnyNodeReady()
{
    const bool local = IsTournamentMode();
    bool ready = false;
    for (std::uint32_t n = 0; n < kLinkNodeCount; ++n) {
        const LinkNode& node = gLinkNodes[n];
        // This node's own record counts too, since its timer is non-zero after init.
        ready = ready || (node.timer != 0 && node.game_mode == kModeTrackSelect &&
                          IsNodeInTournament(static_cast<int>(n)) == local);
    }
    gAnyNodeReady = ready ? 1 : 0;
}

void BroadcastNodeStatus()
{
    AssertSimulationMutexHeld();
    NetPacket* packet = nullptr;
    if (AllocPacket(&packet, kStatusLength) != kNetOk) {
        ++gStatus.counters.alloc_failed;
        return;
    }
    packet->data_offset = static_cast<std::uint16_t>(kFirstMessageOffset);
    packet->used = kStatusLength;
    std::uint8_t* m = FirstMessage(*packet);
    m[0] = kStatusPacketType;
    m[kStSender] = gLocalSlot;
    WriteU32(m + kStClock, LinkClock());
    // Incremented before writing, so the echo check in SendStatusIfChanged compares against the
    // number actually sent.
    gStatus.sequence += 1;
    WriteU32(m + kStSequence, gStatus.sequence);
    // Entry n is the 64-bit hash this node holds of node n, low word first; each receiver reads
    // its own entry into seen_hash.
    for (std::uint32_t n = 0; n < kLinkNodeCount; ++n) {
        const std::uint64_t hash = NodeStatusHash(n);
        WriteU32(m + kStHashes + 8 * n, static_cast<std::uint32_t>(hash));
        WriteU32(m + kStHashes + 8 * n + 4, static_cast<std::uint32_t>(hash >> 32));
    }
    const auto block = BlockBytes(*gStatus.local);
    std::copy(block.begin(), block.end(), m + kStBlock);
    // last_send is stamped even when the send fails. The echo then never comes back, so the 50 ms
    // rule retries it. The packet is freed whatever the result.
    const std::uint32_t result = SendPacket(kNetHandle, kBroadcast, *packet);
    gStatus.last_send = LinkClock();
    if (result != kNetSent) {
        ++gStatus.counters.send_failed;
    }
    if (FreePacketChain(packet) != kNetOk) {
        ++gStatus.counters.free_failed;
    }
}

std::int32_t AcceptStatusPacket(const std::uint8_t* message, NetPacket** out, std::uint32_t length)
{
    if (!gStatus.ready || message[0] != kStatusPacketType || length < kStatusLength ||
        length > kFirstMessageCapacity || message[kStSender] >= kLinkNodeCount) {
        return kOfferRejected;
    }
    // The arrival time is recorded at the offer, before allocation is tried.
    gStatus.received_at[message[kStSender]] = LinkClock();
    if (AllocPacket(out, length) != kNetOk) {
        ++gStatus.counters.alloc_failed;
        return kOfferRejected;
    }
    (*out)->data_offset = 0;
    return static_cast<std::int32_t>(kNetAccept);
}

std::int32_t QueueStatusPacket(NetPacket* packet)
{
    // Every sender numbers its packets from 2 on; 0 is never sent.
    if (ReadU32(FirstMessage(*packet) + kStSequence) == 0 || RingPush(gStatusRing, packet) != 0) {
        // On a zero sequence or a full ring, the packet is freed here. On kQueued, the ring owns
        // it until DrainStatusRing frees it.
        if (FreePacketChain(packet) != kNetOk) {
            ++gStatus.counters.free_failed;
        }
        return kDropped;
    }
    return kQueued;
}

void ApplyNodeStatus(const NetPacket& packet)
{
    const std::uint8_t* m = FirstMessage(packet);
    const std::uint32_t n = m[kStSender];
    if (n >= kLinkNodeCount) {
        return;
    }
    LinkNode& node = gLinkNodes[n];
    const std::uint32_t sequence = ReadU32(m + kStSequence);
    // Counts skipped sequences: last 5 and new 8 add 2 lost. A duplicate or older number (gap
    // below 0) clears the count. The first packet from a node only sets last_sequence.
    if (node.last_sequence != 0) {
        const auto gap = static_cast<std::int32_t>(sequence - node.last_sequence - 1);
        node.lost_count = gap < 0 ? 0 : node.lost_count + static_cast<std::uint32_t>(gap);
    }
    node.last_sequence = sequence;
    const std::uint32_t receivedAt = gStatus.received_at[n];
    // This node's own echo updates only the sequence, timer and arrival time; its block stays as
    // UpdateLinkStatus set it.
    if (!LocalNode(n)) {
        // Sender's clock at sending minus this clock at arrival; transit time is folded into the
        // offset.
        node.clock_offset = static_cast<std::int32_t>(ReadU32(m + kStClock) - receivedAt);
        ReadBlock(m + kStBlock, node);
        // The sender's hash of this node, compared in SendStatusIfChanged.
        const std::uint8_t* hash = m + kStHashes + 8 * (gLocalSlot % kLinkNodeCount);
        node.seen_hash = static_cast<std::uint64_t>(ReadU32(hash)) |
                         (static_cast<std::uint64_t>(ReadU32(hash + 4)) << 32);
    }
    node.timer = kNodeTimerMs;
    ++node.status_count;
    node.heard_at = receivedAt;
}

// Unlike InitLinkStatus, this leaves local null and ready false. Ticks then do nothing and offers
// are rejected until the next init.
void ResetLinkStatus()
{
    ClearRing(gStatusRing);
    std::fill(std::begin(gLinkNodes), std::end(gLinkNodes), LinkNode{});
    gStatus = StatusState{};
    gAnyNodeReady = 0;
}

} // namespace cvn
