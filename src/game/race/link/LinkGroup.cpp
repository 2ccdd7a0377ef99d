// The link group agreement: the nodes of one cabinet group pick a group
// number 0..15 that no other node uses; it makes the destination address and
// the session of a linked race.
//
// Kept from the arcade: only entries of 7 or less remove candidates (the claim
// check alone keeps groups 8..15 apart), and nodes start staggered by 125 ms
// per node number.
#include "game/race/link/LinkGroup.h"

#include "core/GameRandom.h"
#include "core/GameTimer.h"
#include "game/race/link/LinkClock.h"
#include "game/race/link/LinkItems.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cvn {
namespace {

// Each node keeps a 26-entry table holding every node's group, its proposal and its receive time,
// plus the local pick. UpdateLinkGroup is the only entry point. Op 0 clears the table and
// schedules a staggered first send. Op 2 expires silent nodes, picks or re-picks a free group,
// adopts it once no other node holds it, and broadcasts the local node, group and proposal as
// event 274. Op 2 runs Evaluate only while the send time is 0, so evaluations are spaced by the
// 250 ms send interval.
constexpr std::int32_t kReset = 0;
constexpr std::int32_t kPropose = 1;
constexpr std::int32_t kEvaluate = 2;
constexpr std::uint32_t kFirstDelayMs = 1000;
constexpr std::uint32_t kStaggerMs = 125;
constexpr std::int32_t kExpireMs = 1000;
constexpr std::int32_t kSendEveryMs = 250;
constexpr std::uint32_t kGroups = 16;
constexpr std::uint32_t kRemovesAtMost = 7;

std::uint32_t gPickTime = 0;
std::uint32_t gSendTime = 0;

// True when any node other than the local one holds group in its per-node group entry; proposals
// are not consulted here.
bool ClaimedByOther(std::uint32_t group)
{
    for (std::uint32_t n = 0; n < kCarSlots; ++n) {
        if (n != gLocalSlot && gLinkGroupTable[n] == group) {
            return true;
        }
    }
    return false;
}

void Pick()
{
    std::array<bool, kGroups> taken{};
    // Entries 0..15 (groups and proposals) remove a candidate only when their value is 7 or less;
    // values 8..15 and 255 leave every candidate in.
    for (int e = 0; e < kGroupTimes; ++e) {
        if (gLinkGroupTable[e] <= kRemovesAtMost) {
            taken[gLinkGroupTable[e]] = true;
        }
    }
    std::array<std::uint32_t, kGroups> candidates{};
    std::uint32_t k = 0;
    for (std::uint32_t g = 0; g < kGroups; ++g) {
        if (!taken[g]) {
            candidates[k++] = g;
        }
    }
    if (k == 0) {
        return;
    }
    // Example: with groups 0 and 3 taken, k is 14 and the candidates run 1, 2, 4, 5, 6, 7 and so
    // on; a draw of 5.7 truncates to index 5, which is group 7. The min keeps a draw of exactly k
    // inside the list.
    const float draw = std::trunc(RandomFloat(static_cast<float>(k)));
    const auto index = std::min(static_cast<std::uint32_t>(draw), k - 1);
    gLinkGroupTable[kGroupPick] = candidates[index];
    // The pick time gates adoption below through LinkAge(gPickTime) >= 0.
    gPickTime = LinkClock();
}

void Evaluate()
{
    // A node whose last receive time is more than 1000 ms old loses its group and proposal, and
    // its time goes back to 0 so it is not expired again.
    for (std::uint32_t n = 0; n < kCarSlots; ++n) {
        std::uint32_t& received = gLinkGroupTable[kGroupTimes + n];
        if (received != 0 && LinkAge(received) > kExpireMs) {
            gLinkGroupTable[n] = kNoLinkGroup;
            gLinkGroupTable[kGroupProposals + n] = kNoLinkGroup;
            received = 0;
        }
    }
    bool pick = false;
    bool settle = false;
    // Three cases. A held group that another node claims is dropped and re-picked. No group and no
    // pick means pick now. No group with a pick pending only settles. A held group that no other
    // node claims does neither.
    if (gLinkGroup != kNoLinkGroup) {
        if (ClaimedByOther(gLinkGroup)) {
            gLinkGroup = kNoLinkGroup;
            gLinkGroupTable[kGroupPick] = kNoLinkGroup;
            pick = true;
            settle = true;
        }
    } else if (gLinkGroupTable[kGroupPick] == kNoLinkGroup) {
        pick = true;
        settle = true;
    } else {
        settle = true;
    }
    if (pick) {
        Pick();
    }
    const std::uint32_t picked = gLinkGroupTable[kGroupPick];
    // Settling runs in the same pass as a fresh pick. A pick that another node now claims is
    // discarded along with its time, so the next pass picks again; otherwise it becomes
    // gLinkGroup.
    if (settle && picked != kNoLinkGroup && LinkAge(gPickTime) >= 0) {
        if (ClaimedByOther(picked)) {
            gLinkGroupTable[kGroupPick] = kNoLinkGroup;
            gPickTime = 0;
        } else {
            gLinkGroup = picked;
        }
    }
    // Sent on every evaluation, even while gLinkGroup is still 255; item 0 is the local node, as
    // the receivers' sender check requires.
    const LinkEventItem items[] = {
        {kKeyNode, gLocalSlot},
        {kKeyWord, static_cast<std::int32_t>(gLinkGroup)},
        {kKeyWord, static_cast<std::int32_t>(gLinkGroupTable[kOwnProposal])}};
    SendLinkEvent(kGroupProposal, items);
    gSendTime = LinkClock();
}

} // namespace

std::uint32_t gLinkGroup = kNoLinkGroup;
std::uint32_t gLinkGroupTable[kGroupTableSize] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                  255, 255, 255, 255, 255, 255, 255, 0,   0,
                                                  0,   0,   0,   0,   0,   0,   255, 255};

std::uint32_t UpdateLinkGroup(std::int32_t op, std::int32_t value)
{
    switch (op) {
    case kReset:
        std::fill(gLinkGroupTable, gLinkGroupTable + kGroupTimes, kNoLinkGroup);
        std::fill(gLinkGroupTable + kGroupTimes, gLinkGroupTable + kGroupPick, 0u);
        gLinkGroup = kNoLinkGroup;
        gLinkGroupTable[kOwnProposal] = kNoLinkGroup;
        gLinkGroupTable[kGroupPick] = kNoLinkGroup;
        gPickTime = 0;
        // Ahead of the clock: nodes start staggered.
        gSendTime = LinkClock() + kFirstDelayMs + kStaggerMs * gLocalSlot;
        break;
    case kPropose:
        gLinkGroupTable[kOwnProposal] = static_cast<std::uint32_t>(value);
        break;
    case kEvaluate:
        // Evaluate sets gSendTime to now, and it is cleared once it is more than 250 ms old, so
        // the following tick evaluates again. After a reset it lies 1000 + 125 × slot ms ahead,
        // e.g. 1375 ms for slot 3, which holds off the first evaluation.
        if (gSendTime == 0) {
            Evaluate();
        }
        if (gSendTime != 0 && LinkAge(gSendTime) > kSendEveryMs) {
            gSendTime = 0;
        }
        break;
    default:
        break;
    }
    return gLinkGroup;
}

void ResetLinkGroup()
{
    // Clearing the send time afterwards makes the next op 2 evaluate at once instead of after the
    // staggered delay.
    static_cast<void>(UpdateLinkGroup(kReset, 0));
    gSendTime = 0;
}

} // namespace cvn
