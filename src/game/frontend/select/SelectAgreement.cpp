/*
 * Advances the node agreement one step per call. RunAgreement sends this node's report, and
 * declares the state agreed when every node of gLinkNodeMask has reported that exact mask.
 * Otherwise it waits up to kRoundMs, after which NewRound rebuilds the mask from the reports,
 * drops the nodes left out and clears the reports. Track select uses this path and enters car
 * select on agreement; car select uses it too, and its report also carries its choices.
 */
#include "game/frontend/select/SelectAgreement.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <bit>

namespace cvn {
namespace {

// A report goes out at most once per this many ms; after that SendReport clears gSyncSendTime, so
// the next call resends.
constexpr std::int32_t kAgreementResendMs = 201;
constexpr std::int32_t kRoundMs = 2000;
constexpr std::uint32_t kTrackSelectDrop = 5;
constexpr std::uint32_t kCarSelectDrop = 6;
constexpr std::uint32_t kNodeBits = 0xFF;

std::int32_t Clock()
{
    return GameClockLow();
}

// Unsigned subtraction keeps the elapsed time right when the clock wraps.
std::int32_t Since(std::int32_t then)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Clock()) -
                                     static_cast<std::uint32_t>(then));
}

std::uint32_t Bit(int node)
{
    return 1u << static_cast<unsigned>(node);
}

bool Reported(int n)
{
    // A nonzero gSyncTime marks a node that has reported in the current round; NewRound clears
    // them all.
    return gSyncTime[n] != 0;
}

void SendReport(bool carSelect)
{
    if (gSyncSendTime == 0) {
        std::int32_t heard = 0;
        for (int n = 0; n < kCarSlots; ++n) {
            // Builds the heard mask, with one bit per node that has reported.
            heard |= Reported(n) ? static_cast<std::int32_t>(Bit(n)) : 0;
        }
        const auto mask = static_cast<std::int32_t>(gLinkNodeMask);
        if (carSelect) {
            const std::size_t track = static_cast<std::size_t>(gTrackIndex) % kTrackCount;
            const LinkEventItem items[] = {{kKeyNode, gLocalSlot},
                                           {kKeyTrack, gTrackIndex},
                                           {kKeyWord, heard},
                                           {kKeyWord, gSyncRound[gLocalSlot]},
                                           {kKeyWord, mask},
                                           {kKeyCar, gChosenCar},
                                           {kKeyWord, gRaceSlot[gLocalSlot].flags & kSlotSentMask},
                                           {kKeyDifficulty, gTrackDifficultySetting[track]},
                                           {kKeyOption, gRaceOptionSetting},
                                           {kKeyLaps, gTrackLapsSetting[track]}};
            SendLinkEvent(kCarSelectState, items);
        } else {
            const LinkEventItem items[] = {
                {kKeyNode, gLocalSlot}, {kKeyTrack, gTrackIndex},
                {kKeyWord, heard},      {kKeyWord, gSyncRound[gLocalSlot]},
                {kKeyWord, mask},       {kKeyWord, static_cast<std::int32_t>(gLinkGroup)}};
            SendLinkEvent(kCarSelectSync, items);
        }
        gSyncSendTime = Clock();
    }
    if (Since(gSyncSendTime) >= kAgreementResendMs) {
        gSyncSendTime = 0;
    }
}

bool Agreed(bool carSelect)
{
    const auto mask = static_cast<std::int32_t>(gLinkNodeMask);
    for (int n = 0; n < kCarSlots; ++n) {
        if (!Reported(n)) {
            // A mask node that has not reported blocks agreement; nodes outside the mask that stay
            // silent are ignored.
            if ((gLinkNodeMask & Bit(n)) != 0) {
                return false;
            }
            continue;
        }
        // Both reported values must equal the mask, and in track select each reporter must also
        // belong to a link group.
        if (gSyncValueA[n] != mask || gSyncValueB[n] != mask ||
            (!carSelect && gSyncGroup[n] == static_cast<std::int32_t>(kNoLinkGroup))) {
            return false;
        }
    }
    return true;
}

// The heard mask most nodes reported; ties to the mask with more nodes, then
// to the lower node.
std::uint32_t VotedMask()
{
    // With no reporters, node 0 wins the tie at count 0 and its value is returned.
    int winner = 0;
    int bestCount = -1;
    int bestPop = -1;
    for (int n = 0; n < kCarSlots; ++n) {
        int count = 0;
        int pop = 0;
        if (Reported(n)) {
            for (int m = 0; m < kCarSlots; ++m) {
                count += Reported(m) && gSyncValueA[m] == gSyncValueA[n];
            }
            // Only the low 8 node bits count toward the tie-break.
            pop = std::popcount(static_cast<std::uint32_t>(gSyncValueA[n]) & kNodeBits);
        }
        if (count > bestCount || (count == bestCount && pop > bestPop)) {
            winner = n;
            bestCount = count;
            bestPop = pop;
        }
    }
    return static_cast<std::uint32_t>(gSyncValueA[winner]);
}

void NewRound(bool carSelect)
{
    // The local node is always kept. In car select, only nodes that reported exactly the old mask
    // stay; in track select, the voted mask is added.
    gSyncRound[gLocalSlot] += 1;
    gSyncBehind = 0;
    const std::uint32_t old = gLinkNodeMask;
    std::uint32_t next = Bit(gLocalSlot);
    if (carSelect) {
        for (int n = 0; n < kCarSlots; ++n) {
            if (Reported(n) && gSyncValueA[n] == static_cast<std::int32_t>(old)) {
                next |= Bit(n);
            }
        }
    } else {
        next |= VotedMask();
    }
    for (int n = 0; n < kCarSlots; ++n) {
        const auto node = static_cast<std::uint32_t>(n);
        // In track select every kept node is marked joined on this track. Otherwise a node that
        // leaves the mask is dropped, with reason 6 from car select or 5 from track select.
        if (!carSelect && (next & Bit(n)) != 0) {
            gRaceSlot[n].flags = static_cast<std::uint8_t>(gRaceSlot[n].flags | kSlotJoined);
            gRaceSlot[n].track = static_cast<std::uint8_t>(gTrackIndex);
        } else if ((next & Bit(n)) == 0 && (old & Bit(n)) != 0) {
            DropLinkNode(carSelect ? kCarSelectDrop : kTrackSelectDrop, node);
        }
    }
    // Reports are cleared, so agreement in the next round needs fresh ones.
    std::fill(std::begin(gSyncValueA), std::end(gSyncValueA), 0);
    std::fill(std::begin(gSyncTime), std::end(gSyncTime), 0);
    gLinkNodeMask = next;
    gSyncWaitStart = Clock();
}

void RunAgreement(bool carSelect)
{
    std::uint8_t& state = carSelect ? gCarSyncState : gTrackSyncState;
    SendReport(carSelect);
    // While gSyncBehind is set, a new round starts even if the reports agree.
    if (gSyncBehind == 0 && Agreed(carSelect)) {
        state = kSyncAgreed;
        if (!carSelect) {
            EnterCarSelect();
        }
        return;
    }
    if (gSyncWaitStart == 0) {
        gSyncWaitStart = Clock();
    }
    // Waits until kRoundMs have passed since the round began before rebuilding the mask.
    if (gSyncBehind == 0 && Since(gSyncWaitStart) <= kRoundMs) {
        return;
    }
    NewRound(carSelect);
    state = kSyncExchanging;
}

} // namespace

void SyncCarSelectChoices()
{
    RunAgreement(false);
}

void SyncCarSelectState()
{
    RunAgreement(true);
}

} // namespace cvn
