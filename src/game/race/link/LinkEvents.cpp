/*
 * Dispatches link node events to handlers that update per-slot race records, node masks and
 * select-screen timers, and tracks node liveness. OnLinkEvent unpacks an event and routes it by
 * number. Most handlers first mark the sender alive through SetNodeAlive, then ignore the rest
 * unless the game mode and tournament setting match. Track choices rebuild gLinkNodeMask from
 * joined slots on the local track. SendLinkHeartbeat drops nodes silent for over 20 s, which
 * clears their join and rebuilds the live car list; AssignDroneNumbers ranks each track's members
 * by join time.
 */
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkClock.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkRaceStart.h"

#include "core/GameClock.h"
#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace cvn {
namespace {

// Alive nodes unheard for more than 20000 ms of wrapped clock are dropped at the next heartbeat.
constexpr std::uint32_t kSilenceMs = 20000;
constexpr std::int32_t kHeartbeatMark = 1000;
// TakeCountdownStatus keeps its own timer when the local node's status shows 4000 ms or more left.
constexpr std::int32_t kOwnCountdownMs = 4000;
// Attract-mode timer replies only shorten a timer that still has over 500 ms left.
constexpr std::int32_t kTimerReplyFloorMs = 500;
constexpr std::uint8_t kNoNode = 0xF0;
// Provisional drone number for each track member before ranking; members with a zero join time
// keep it.
constexpr std::uint8_t kNumbered = 8;
// Numbers count down from 7, the latest joiner first.
constexpr std::uint8_t kHighestNumber = 7;

using Items = std::array<LinkEventItem, kMaxEventItems>;

// True when the node's tournament flag matches this cabinet's mode, so tournament and ordinary
// nodes ignore each other's choices.
bool SameTournament(std::uint32_t node)
{
    return IsNodeInTournament(static_cast<int>(node)) == IsTournamentMode();
}

std::int32_t TournamentItem()
{
    return IsTournamentMode() ? 1 : 0;
}

bool IsLocal(std::uint32_t node)
{
    return node == gLocalSlot;
}

// The item value reinterpreted as unsigned, so a negative value compares as very large.
std::uint32_t U(const Items& items, int i)
{
    return static_cast<std::uint32_t>(items[static_cast<std::size_t>(i)].value);
}

// Clears the joined flag of every slot except the local one.
void ClearOthersJoined()
{
    for (std::uint32_t k = 0; k < kCarSlots; ++k) {
        if (!IsLocal(k)) {
            gRaceSlot[k].flags = static_cast<std::uint8_t>(gRaceSlot[k].flags & ~kSlotJoined);
        }
    }
}

// Records a node's track and flags, with kSlotJoined forced on. The node is marked in track select
// even when the mode or tournament check then drops the rest. A node reporting kSlotAlone is
// marked committed and, unless local, leaves the group. Ends by renumbering drones.
void TakeTrackSelectReply(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, kNodeInTrackSelect);
    // Item 3's tournament flag is stored before SameTournament reads it.
    SetNodeTournament(static_cast<int>(n), items[3].value != 0);
    if (gGameMode != kModeTrackSelect || !SameTournament(n)) {
        return;
    }
    RaceSlot& slot = gRaceSlot[n];
    slot.track = static_cast<std::uint8_t>(U(items, 1));
    slot.joined_at = LinkClock();
    slot.flags = static_cast<std::uint8_t>(U(items, 2) | kSlotJoined);
    if ((U(items, 2) & kSlotTrackChosen) != 0) {
        SetNodeAlive(n, kNodeTrackChosen);
    }
    if ((slot.flags & kSlotAlone) != 0) {
        SetNodeAlive(n, kNodeCommitted);
        if (!IsLocal(n)) {
            slot.flags = static_cast<std::uint8_t>(slot.flags & ~kSlotJoined);
        }
    }
    AssignDroneNumbers();
}

// Answers a remote join with the local track, sendable flags and tournament item, then handles the
// join like a reply so the joiner is recorded too.
void TakeTrackSelectJoin(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, kNodeInTrackSelect);
    SetNodeTournament(static_cast<int>(n), items[3].value != 0);
    if (gGameMode != kModeTrackSelect || !SameTournament(n)) {
        return;
    }
    if (!IsLocal(n)) {
        const RaceSlot& local = gRaceSlot[gLocalSlot];
        const LinkEventItem reply[] = {{kKeyNode, gLocalSlot},
                                       {kKeyTrack, local.track},
                                       {kKeyWord, local.flags & kSlotSentMask},
                                       {kKeyWord, TournamentItem()}};
        SendLinkEvent(kTrackSelectReply, reply);
    }
    TakeTrackSelectReply(n, items);
}

// Takes a node's track choice: records it, may lower the shared select timer, answers with a timer
// reply, then rebuilds gLinkNodeMask.
void TakeTrackChoice(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, (gRaceSlot[n].flags & kSlotAlone) != 0 ? kNodeCommitted : kNodeTrackChosen);
    // Ignored once the track agreement has moved past waiting.
    if (gTrackSyncState > kSyncWaiting || gGameMode != kModeTrackSelect || !SameTournament(n)) {
        return;
    }
    gRaceSlot[n].track = static_cast<std::uint8_t>(U(items, 1));
    std::uint32_t v = U(items, 2);
    // A node racing alone: if it is the local node, all others leave the group; if remote, only
    // that node leaves.
    if ((v & kSlotAlone) != 0) {
        if (IsLocal(n)) {
            ClearOthersJoined();
        } else {
            v &= ~static_cast<std::uint32_t>(kSlotJoined);
        }
    }
    gRaceSlot[n].flags = static_cast<std::uint8_t>(
        (v & ~static_cast<std::uint32_t>(kSlotInTrackSelect)) | kSlotTrackChosen);

    // present counts same-tournament nodes at kNodePresent, except when tournament starts is the
    // option in tournament mode. joining counts nodes still in track select. While any node is
    // joining, nothing more happens unless the local cabinet races alone.
    int present = 0;
    int joining = 0;
    for (std::uint32_t k = 0; k < kCarSlots; ++k) {
        if (!SameTournament(k)) {
            continue;
        }
        const std::uint32_t state = gRaceSlot[k].link_state;
        present +=
            state == kNodePresent && (gOptionMode != kTournamentStarts || !IsTournamentMode());
        joining += state == kNodeInTrackSelect;
    }
    const RaceSlot& local = gRaceSlot[gLocalSlot];
    if (joining > 0 && (local.flags & kSlotAlone) == 0) {
        return;
    }
    // The sender's remaining time is adopted when it is smaller. Example: 9000 left here and item
    // 3 says 6000, so the timer becomes 6000 and 6000 is sent. A negative item compares huge
    // through U and is ignored. When racing alone, the timer goes to 0 and 0 is sent.
    std::int32_t g = 0;
    if ((local.flags & kSlotAlone) == 0) {
        g = GetTimerRemaining();
        if (U(items, 3) < static_cast<std::uint32_t>(g)) {
            g = items[3].value;
            SetTimer(g);
        }
    } else {
        SetTimer(0);
    }
    const LinkEventItem reply[] = {{kKeyNode, gLocalSlot}, {kKeyMs, g}};
    SendLinkEvent(kTimerReply, reply);

    // Rebuilt from scratch: each slot both joined and track-chosen enters the mask if it is on the
    // local track; otherwise it loses its join.
    gLinkNodeMask = 0;
    for (std::uint32_t k = 0; k < kCarSlots; ++k) {
        RaceSlot& slot = gRaceSlot[k];
        if ((slot.flags & (kSlotJoined | kSlotTrackChosen)) != (kSlotJoined | kSlotTrackChosen)) {
            continue;
        }
        if (slot.track == gRaceSlot[gLocalSlot].track) {
            gLinkNodeMask |= NodeBit(k);
        } else {
            slot.flags = static_cast<std::uint8_t>(slot.flags & ~kSlotJoined);
        }
    }
    // Done only when no node is idle-present or still in track select.
    gTrackGroupDone = present == 0 && joining == 0 ? 1 : 0;
}

// Records a node's car choice; a node outside gLinkNodeMask loses its join instead. laps is read
// only from a six-item event.
void TakeCarChoice(std::uint32_t n, const Items& items, std::uint32_t count)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, kNodeCommitted);
    if (gCarSyncState > kSyncWaiting) {
        return;
    }
    RaceSlot& slot = gRaceSlot[n];
    if ((gLinkNodeMask & NodeBit(n)) == 0) {
        slot.flags = static_cast<std::uint8_t>(slot.flags & ~kSlotJoined);
        return;
    }
    if (gGameMode != kModeCarSelect || !SameTournament(n)) {
        return;
    }
    slot.car_choice = static_cast<std::uint8_t>(U(items, 1));
    slot.flags = static_cast<std::uint8_t>(U(items, 2) | kSlotJoined | kSlotCarChosen);
    slot.difficulty = static_cast<std::uint8_t>(U(items, 3));
    slot.option = static_cast<std::uint8_t>(U(items, 4));
    slot.laps = count == 6 ? static_cast<std::uint8_t>(U(items, 5)) : 0;
    if ((U(items, 2) & kSlotAlone) != 0) {
        if (IsLocal(n)) {
            ClearOthersJoined();
        } else {
            slot.flags = static_cast<std::uint8_t>((U(items, 2) & kSlotSentMask) | kSlotCarChosen);
        }
    }
    // ANDs the flags of joined slots on the local track, so a progress bit survives only if all of
    // them have it. Joined slots on other tracks lose their join. gReadySince is stamped the first
    // time all have chosen a car and keeps that value until reset.
    std::uint8_t all = 0xFF;
    const std::uint8_t localTrack = gRaceSlot[gLocalSlot].track;
    for (RaceSlot& other : gRaceSlot) {
        if ((other.flags & kSlotJoined) == 0) {
            continue;
        }
        if (other.track == localTrack) {
            all &= other.flags;
        } else {
            other.flags = static_cast<std::uint8_t>(other.flags & ~kSlotJoined);
        }
    }
    const std::uint8_t f = all & kSlotProgressBits;
    if ((f & kSlotCarChosen) != 0 && gReadySince == 0) {
        gReadySince = LinkClock();
    }
}

// Adopts the race countdown from a group member on the same track, from start phase 2 onward,
// outside demo races.
void TakeCountdownStatus(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, kNodeCommitted);
    const bool mode = gGameMode == kModeCarSelect || gGameMode == kModeRaceLoad ||
                      gGameMode == kModeRaceCountdown;
    if (gDemoRace != 0 || (gLinkNodeMask & NodeBit(n)) == 0 || gRaceStartPhase < 2 ||
        items[1].value != gTrackIndex || !mode || !SameTournament(n)) {
        return;
    }
    gRaceCountdown = items[2].value;
    const std::int32_t t = LinkNodeTimeLeft(n);
    // The timer follows the node's time left, except for the local node's own status with 4000 ms
    // or more remaining.
    if (!(t >= kOwnCountdownMs && IsLocal(n))) {
        SetTimer(t);
    }
}

void TakeTimerReply(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    // A reply of 0 marks the node committed; any other value marks it track-chosen.
    SetNodeAlive(n, items[1].value == 0 ? kNodeCommitted : kNodeTrackChosen);
    if (gGameMode != kModeAttract || !SameTournament(n) || gNameEntryActive != 0) {
        return;
    }
    const std::int32_t remaining = GetTimerRemaining();
    if (items[1].value >= 0 && items[1].value < remaining && remaining > kTimerReplyFloorMs) {
        SetTimer(items[1].value);
    }
}

// Clears a node's report values, and its group as well when called for track select.
void ClearReport(std::uint32_t n, bool group)
{
    gSyncValueA[n] = 0;
    gSyncTime[n] = 0;
    gSyncRound[n] = 0;
    gSyncValueB[n] = 0;
    if (group) {
        gSyncGroup[n] = static_cast<std::int32_t>(kNoLinkGroup);
    }
}

// 262 and 263: a report of node n for the agreement whose state is given.
void TakeSelectReport(std::uint32_t n, const Items& items, std::uint8_t& state, bool carSelect)
{
    if (n >= kCarSlots) {
        return;
    }
    if (state != kSyncWaiting && state != kSyncExchanging) {
        return;
    }
    // Local reports skip these checks. A remote report for another track or tournament, or from a
    // node outside the group, clears that node's report. The first accepted report moves waiting
    // to exchanging.
    if (!IsLocal(n) && (items[1].value != gTrackIndex || !SameTournament(n) ||
                        (gLinkNodeMask & NodeBit(n)) == 0)) {
        ClearReport(n, !carSelect);
        return;
    }
    if (state == kSyncWaiting) {
        state = kSyncExchanging;
    }
    // Only reports from the local round are stored. Example: with local round 2, a report for
    // round 3 sets gSyncBehind, and one for round 1 is dropped.
    const auto round = static_cast<std::uint32_t>(gSyncRound[gLocalSlot]);
    if (round < U(items, 3)) {
        gSyncBehind = 1;
        return;
    }
    if (round != U(items, 3)) {
        return;
    }
    gSyncValueA[n] = items[2].value;
    gSyncTime[n] = static_cast<std::int32_t>(LinkClock());
    gSyncRound[n] = items[3].value;
    gSyncValueB[n] = items[4].value;
    if (!carSelect) {
        // Track select keeps item 5 as the node's group; car select keeps items 5..9 as the slot's
        // car fields.
        gSyncGroup[n] = items[5].value;
        return;
    }
    RaceSlot& slot = gRaceSlot[n];
    slot.car_choice = static_cast<std::uint8_t>(U(items, 5));
    slot.flags = static_cast<std::uint8_t>(U(items, 6) | kSlotJoined | kSlotCarChosen);
    slot.difficulty = static_cast<std::uint8_t>(U(items, 7));
    slot.option = static_cast<std::uint8_t>(U(items, 8));
    slot.laps = static_cast<std::uint8_t>(U(items, 9));
}

void TakeViewChange(std::uint32_t n, const Items& items)
{
    if (n >= kCarSlots) {
        return;
    }
    SetNodeAlive(n, kNodeHeard);
    gViewOption = static_cast<std::int16_t>(items[1].value);
    const bool tournament = IsTournamentMode();
    // Pending only in tournament mode, in attract mode, with item 2 set; the timer is zeroed
    // whenever tournament and attract mode hold.
    gTournamentStartPending =
        tournament && items[2].value != 0 && gGameMode == kModeAttract ? 1 : 0;
    if (tournament && gGameMode == kModeAttract) {
        SetTimer(0);
    }
}

// Rebuilds the compact live list: each joined slot, or one with a node below 8, is marked live and
// its index written to active_car of entries 0..gCarCount-1. Other slots lose pose and state bits.
// Interrupts stay masked for the whole rebuild.
void RebuildLiveList()
{
    const int old = SetInterruptLevel(0);
    gCarCount = 0;
    for (int i = 0; i < kCarSlots; ++i) {
        CarState& car = gCarState[i];
        const bool listed = (gRaceSlot[i].flags & kSlotJoined) != 0 || gRaceSlot[i].node < 8;
        car.live = listed ? 1 : 0;
        if (!listed) {
            car.pose_valid = 0;
            car.state_bits = 0;
            gCarView[i].pose_valid = 0;
            gCarView[i].state_bits = 0;
            continue;
        }
        gCarState[gCarCount].active_car = static_cast<std::int16_t>(i);
        gCarCount = static_cast<std::int8_t>(gCarCount + 1);
    }
    SetInterruptLevel(old);
}

} // namespace

std::uint32_t gLinkNodeMask = 0;
std::uint32_t gLinkAliveMask = 0;
std::uint8_t gTrackGroupDone = 0;
std::int16_t gViewOption = 0;
std::uint32_t gReadySince = 0;

std::int32_t OnLinkEvent(const std::uint8_t* message, std::uint16_t length)
{
    Items items{};
    std::uint32_t event = 0;
    std::uint32_t count = 0;
    std::uint32_t n = 0;
    // A malformed event returns kLinkBadMessage; unknown event numbers are accepted and ignored.
    if (UnpackNodeEvent(message, length, event, count, n, items) != 0) {
        return kLinkBadMessage;
    }
    switch (event) {
    case kTrackSelectJoin:
        TakeTrackSelectJoin(n, items);
        break;
    case kTrackSelectReply:
        TakeTrackSelectReply(n, items);
        break;
    case kTrackChoice:
        TakeTrackChoice(n, items);
        break;
    case kCarChoice:
        TakeCarChoice(n, items, count);
        break;
    case kRaceCountdownStatus:
        TakeCountdownStatus(n, items);
        break;
    case kTimerReply:
        TakeTimerReply(n, items);
        break;
    case kCarSelectSync:
        // kCarSelectSync feeds the track agreement state, while kCarSelectState feeds the car
        // agreement state.
        if (gGameMode == kModeAttract) {
            SetNodeAlive(n, kNodeCommitted);
        }
        TakeSelectReport(n, items, gTrackSyncState, false);
        break;
    case kCarSelectState:
        TakeSelectReport(n, items, gCarSyncState, true);
        break;
    case kCarFinishedEvent:
        SetNodeAlive(n, kNodeCommitted);
        if (gGameMode == kModeRace) {
            OnCarFinished(U(items, 1), U(items, 2), U(items, 3));
        }
        break;
    case kHeartbeat:
        SetNodeAlive(n, U(items, 1));
        break;
    case kViewChange:
        TakeViewChange(n, items);
        break;
    default:
        break;
    }
    return 0;
}

// Any state other than gone stamps heard_at and sets the alive bit; kNodeHeard stops there and
// leaves link_state unchanged. Other states are stored capped at kNodeCommitted.
void SetNodeAlive(std::uint32_t node, std::uint32_t state)
{
    if (node >= kCarSlots) {
        return;
    }
    if (state != kNodeGone) {
        gRaceSlot[node].heard_at = LinkClock();
        gLinkAliveMask |= NodeBit(node);
        if (state == kNodeHeard) {
            UpdateAnyNodeReady();
            return;
        }
    } else {
        gLinkAliveMask &= ~NodeBit(node);
    }
    gRaceSlot[node].link_state = std::min(state, kNodeCommitted);
    UpdateAnyNodeReady();
}

// Advertises the local link state, at least kNodePresent, then drops every alive node silent for
// more than 20 s.
void SendLinkHeartbeat(bool)
{
    const std::uint32_t state = std::max(kNodePresent, gRaceSlot[gLocalSlot].link_state);
    const LinkEventItem items[] = {{kKeyNode, gLocalSlot},
                                   {kKeyLinkState, static_cast<std::int32_t>(state)},
                                   {kKeyMark, kHeartbeatMark}};
    SendLinkEvent(kHeartbeat, items);
    for (std::uint32_t n = 0; n < kCarSlots; ++n) {
        const std::uint32_t heardAt = gRaceSlot[n].heard_at;
        if ((gLinkAliveMask & NodeBit(n)) != 0 && LinkClock() - heardAt > kSilenceMs) {
            DropLinkNode(heardAt, n);
        }
    }
}

void DropLinkNode(std::uint32_t, std::uint32_t node)
{
    // Nodes are dropped only in modes up to car select; the local node is never dropped.
    if (node >= kCarSlots || IsLocal(node) || (gLinkAliveMask & NodeBit(node)) == 0 ||
        gGameMode > kModeCarSelect) {
        return;
    }
    gRaceSlot[node].flags = static_cast<std::uint8_t>(gRaceSlot[node].flags & ~kSlotJoined);
    gLinkNodeMask &= ~NodeBit(node);
    SetNodeAlive(node, kNodeGone);
    RebuildLiveList();
}

// Clears session choices and remote freshness, and moves every grouped node back to present. It
// then resets the destination and group and announces this cabinet with a heartbeat. gLinkNodeMask
// itself is not cleared here.
void ResetLinkSession()
{
    gLinkSession = 0;
    gTrackGroupDone = 0;
    ResetSendCounters();
    for (int k = 0; k < kCarSlots; ++k) {
        RaceSlot& slot = gRaceSlot[k];
        slot.joined_at = 0;
        slot.track = 0;
        slot.car_choice = 0;
        slot.drone_number = 0;
        slot.flags = 0;
        slot.node = kNoNode;
        gRemoteCarState[k].fresh = 0;
    }
    for (std::uint32_t n = 0; n < kCarSlots; ++n) {
        if ((gLinkNodeMask & NodeBit(n)) != 0) {
            SetNodeAlive(n, kNodePresent);
        }
    }
    SetLinkDestination(kNoLinkGroup);
    UpdateLinkGroup(1, static_cast<std::int32_t>(kNoLinkGroup));
    SendLinkHeartbeat(true);
}

// Marks a node as racing alone: for the local node the group shrinks to just itself, while a
// remote node leaves the group.
void MarkNodeReady(std::uint32_t node)
{
    if (node >= kCarSlots) {
        return;
    }
    gRaceSlot[node].flags = static_cast<std::uint8_t>(gRaceSlot[node].flags | kSlotAlone);
    if (IsLocal(node)) {
        ClearOthersJoined();
        gLinkNodeMask = NodeBit(node);
    } else {
        gRaceSlot[node].flags = static_cast<std::uint8_t>(gRaceSlot[node].flags & ~kSlotJoined);
        gLinkNodeMask &= ~NodeBit(node);
    }
}

// If the local slot is alone, it alone gets 7 (with drones) or 0, and every other slot gets 0.
// Otherwise, per track, members (joined and not alone, or local) get 8, are ranked latest-joined
// first, and are numbered 7, 6, and so on. Example: slots 1, 4, 6 joined at 300, 500, 500 sort to
// 4, 6, 1 and get 7, 6, 5.
void AssignDroneNumbers()
{
    for (RaceSlot& slot : gRaceSlot) {
        slot.drone_number = 0;
    }
    RaceSlot& local = gRaceSlot[gLocalSlot];
    if ((local.flags & kSlotAlone) != 0) {
        local.drone_number = (local.flags & kSlotDrones) != 0 ? kHighestNumber : 0;
        return;
    }
    std::array<std::uint32_t, kCarSlots> joined{};
    for (int k = 0; k < kCarSlots; ++k) {
        joined[static_cast<std::size_t>(k)] = gRaceSlot[k].joined_at;
    }
    for (std::uint8_t t = 0; t < kTrackCount; ++t) {
        std::array<int, kCarSlots> marked{};
        int count = 0;
        for (int k = 0; k < kCarSlots; ++k) {
            const RaceSlot& slot = gRaceSlot[k];
            const bool member =
                slot.track == t && ((slot.flags & (kSlotJoined | kSlotAlone)) == kSlotJoined ||
                                    IsLocal(static_cast<std::uint32_t>(k)));
            if (member) {
                gRaceSlot[k].drone_number = kNumbered;
                marked[static_cast<std::size_t>(count++)] = k;
            }
        }
        // Latest joiner first; ties to the lower slot (an insertion sort of
        // slots in ascending order keeps them).
        for (int i = 1; i < count; ++i) {
            const int moving = marked[static_cast<std::size_t>(i)];
            int j = i;
            for (; j > 0 &&
                   joined[static_cast<std::size_t>(moving)] >
                       joined[static_cast<std::size_t>(marked[static_cast<std::size_t>(j - 1)])];
                 --j) {
                marked[static_cast<std::size_t>(j)] = marked[static_cast<std::size_t>(j - 1)];
            }
            marked[static_cast<std::size_t>(j)] = moving;
        }
        std::uint8_t number = kHighestNumber;
        for (int i = 0; i < count; ++i) {
            const int k = marked[static_cast<std::size_t>(i)];
            // A zero join time keeps the provisional 8 and uses up no number.
            if (joined[static_cast<std::size_t>(k)] != 0) {
                gRaceSlot[k].drone_number = number--;
            }
        }
    }
}

// Clears the masks, ready time and view option, then the race-start and group state.
void ResetLinkEvents()
{
    gLinkNodeMask = 0;
    gLinkAliveMask = 0;
    gTrackGroupDone = 0;
    gViewOption = 0;
    gReadySince = 0;
    ResetLinkRaceStart();
    ResetLinkGroup();
}

} // namespace cvn
