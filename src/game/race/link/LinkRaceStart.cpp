// The start of a linked race: the master node works out who simulates which
// computer car and the start numbers and broadcasts them until every node has
// taken them (275), then runs the start countdown that every node shows from
// the master's timer (260); and the finishes that every node records (266).
#include "game/race/link/LinkRaceStart.h"
#include "core/GameMode.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"

#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkClock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

constexpr std::int32_t kStartCountdown = 3;
constexpr std::int32_t kSettingsTimerMs = 10000;
constexpr std::int32_t kCountdownTimerMs = 3999;
constexpr std::int32_t kBroadcastEveryMs = 200;
constexpr std::int32_t kFinishCutMs = 5000;
constexpr std::int32_t kAllFinishedMs = 1000;
// Nibble k of this word is 8 + k for k 0..7. These are the same nibbles PlanRace writes for human
// slots, used when computer cars are off.
constexpr std::uint32_t kAllHumansWord = 0xFEDCBA98;
constexpr std::uint32_t kHumanNode = 8;
// The session is the group plus this base, computed unsigned and wrapping.
constexpr std::uint32_t kSessionBase = 100;
constexpr std::uint32_t kSlotNibbleMask = 0xF;

// 0 makes the next due broadcast go out at once; BeginLinkRace and the countdown start clear it.
std::uint32_t gLastBroadcast = 0;

bool IsMaster()
{
    return LinkMasterNode() == gLocalSlot;
}

bool BroadcastDue()
{
    return gLastBroadcast == 0 || LinkAge(gLastBroadcast) > kBroadcastEveryMs;
}

bool SettingsMode()
{
    return gGameMode == kModeCarSelect || gGameMode == kModeRaceLoad ||
           gGameMode == kModeRaceCountdown;
}

// Replaces bits 4k..4k+3 with the low four bits of value. Example: word 0, k 2, value 9 gives
// 0x00000900.
std::uint32_t SetNibble(std::uint32_t word, std::uint32_t k, std::uint32_t value)
{
    word &= ~(kSlotNibbleMask << (4 * k));
    return word | ((value & kSlotNibbleMask) << (4 * k));
}

// Numbers the slots from first on in random order: slot j of the shuffled
// list gets number first + j.
void NumberInRandomOrder(std::array<std::uint32_t, kCarSlots>& slots, std::uint32_t count,
                         std::uint32_t first)
{
    // A Fisher-Yates pass: i + 1 unnumbered slots remain at slots[j..count-1], and one is drawn
    // and numbered first + j. The slot sitting at j is copied into the drawn position so it can
    // still be drawn later. The min keeps the index in range should the draw reach i + 1.
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::uint32_t i = count - 1 - j;
        const float draw = std::trunc(RandomFloat(static_cast<float>(i + 1)));
        const std::uint32_t picked = j + std::min(static_cast<std::uint32_t>(draw), i);
        gDroneNumberWord = SetNibble(gDroneNumberWord, slots[picked], first + j);
        slots[picked] = slots[j];
    }
}

void PlanRace()
{
    std::uint32_t any = 0;
    std::uint32_t all = 0xFF;
    for (std::uint32_t n = 0; n < kCarSlots; ++n) {
        if ((gLinkNodeMask & NodeBit(n)) != 0) {
            any |= gRaceSlot[n].flags & kSlotOptions;
            all &= gRaceSlot[n].flags;
        }
    }
    // Option bits come from any linked node, progress bits only where every linked node has them.
    // With no node in gLinkNodeMask, all stays 0xFF and every progress bit is set.
    gRaceSlotFlags = any | (kSlotProgressBits & all);

    std::array<std::uint32_t, kCarSlots> humans{};
    std::array<std::uint32_t, kCarSlots> computers{};
    std::uint32_t h = 0;
    std::uint32_t c = 0;
    for (std::uint32_t k = 0; k < kCarSlots; ++k) {
        if ((gRaceSlot[k].flags & kSlotJoined) != 0) {
            humans[h++] = k;
        } else {
            computers[c++] = k;
        }
    }
    gDroneNumberWord = 0;
    // Exactly one joined slot makes a solo race, which LinkMasterNode resolves to this node.
    gSoloRace = h == 1 ? 1 : 0;

    std::uint32_t first = 0;
    if ((gRaceSlotFlags & kSlotDrones) != 0) {
        gSlotNodeWord = 0;
        for (std::uint32_t i = 0; i < h; ++i) {
            // A human slot k records 8 + k rather than a node that simulates it.
            gSlotNodeWord = SetNibble(gSlotNodeWord, humans[i], kHumanNode + humans[i]);
        }
        // Computer cars go round the human nodes in slot order (this node
        // alone when no slot has joined).
        for (std::uint32_t i = 0; i < c; ++i) {
            // Example: humans {1, 4} and computers {0, 2, 3, 5, 6, 7} send slots 0, 3 and 6 to
            // node 1, and slots 2, 5 and 7 to node 4.
            const std::uint32_t node = h != 0 ? humans[i % h] : gLocalSlot;
            gSlotNodeWord = SetNibble(gSlotNodeWord, computers[i], node);
        }
        // Computer cars take numbers 0..c-1 and humans follow from c; without computer cars,
        // humans start at 0.
        NumberInRandomOrder(computers, c, 0);
        first = c;
    } else {
        gSlotNodeWord = kAllHumansWord;
    }
    NumberInRandomOrder(humans, h, first);
    gRaceSlotFlags |= kSlotJoined;
}

void TakeRaceSettings(std::uint32_t n, const std::array<LinkEventItem, kMaxEventItems>& items)
{
    // Taken once per race, and only from a linked node on the same track and in the same
    // tournament state, during phase 1 in car select, load or countdown. Anything else is ignored
    // without error.
    if (gRaceSettingsApplied != 0 || gDemoRace != 0 || (gLinkNodeMask & NodeBit(n)) == 0 ||
        gRaceStartPhase != 1 || items[1].value != gTrackIndex || !SettingsMode() ||
        IsNodeInTournament(static_cast<int>(n)) != IsTournamentMode()) {
        return;
    }
    ApplyRaceSettings();
    // Item indices follow the order BroadcastRaceSettings builds them: 1 track, 3 flags, 4 slot
    // nodes, 5 drone numbers. Reordering either side breaks the other.
    const auto flags = static_cast<std::uint32_t>(items[3].value);
    gCatchUpEnabled = static_cast<std::uint8_t>(flags & 1u);
    const auto nodes = static_cast<std::uint32_t>(items[4].value);
    const auto numbers = static_cast<std::uint32_t>(items[5].value);
    for (std::uint32_t k = 0; k < kCarSlots; ++k) {
        RaceSlot& slot = gRaceSlot[k];
        slot.node = static_cast<std::uint8_t>((nodes >> (4 * k)) & kSlotNibbleMask);
        slot.drone_number = static_cast<std::uint8_t>((numbers >> (4 * k)) & kSlotNibbleMask);
        // Only the slots this node simulates take the flags word; human slots hold 8 + k in their
        // nibble.
        if (slot.node == gLocalSlot) {
            slot.flags = static_cast<std::uint8_t>(flags);
        }
    }
    gRaceSettingsApplied = 1;
}

} // namespace

std::uint8_t gRaceStartPhase = 0;
std::int32_t gRaceCountdown = 0;
std::uint32_t gRaceSlotFlags = 0;
std::uint32_t gSlotNodeWord = 0;
std::uint32_t gDroneNumberWord = 0;
std::uint8_t gRaceSettingsApplied = 0;

std::int32_t OnAgreementEvent(const std::uint8_t* message, std::uint16_t length)
{
    std::array<LinkEventItem, kMaxEventItems> items{};
    std::uint32_t event = 0;
    std::uint32_t count = 0;
    std::uint32_t n = 0;
    // Any unpack failure drops the whole message before any table or slot changes.
    if (UnpackNodeEvent(message, length, event, count, n, items) != 0) {
        return kLinkBadMessage;
    }
    if (event == kGroupProposal) {
        gLinkGroupTable[n] = static_cast<std::uint32_t>(items[1].value);
        gLinkGroupTable[kGroupProposals + n] = static_cast<std::uint32_t>(items[2].value);
        gLinkGroupTable[kGroupTimes + n] = LinkClock();
        // A proposal of kNoLinkGroup still updates the table and time but leaves the node
        // uncommitted.
        if (static_cast<std::uint32_t>(items[2].value) != kNoLinkGroup) {
            gRaceSlot[n].link_state = kNodeCommitted;
        }
    } else if (event == kRaceSettings) {
        TakeRaceSettings(n, items);
    }
    // Other event numbers are accepted and ignored.
    return 0;
}

std::int16_t LinkMasterNode()
{
    if (gSoloRace != 0) {
        return gLocalSlot;
    }
    // The lowest slot in gLinkNodeMask is master. An empty mask yields kCarSlots, which lies
    // outside the slot range.
    for (std::int16_t n = 0; n < kCarSlots; ++n) {
        if ((gLinkNodeMask & NodeBit(static_cast<std::uint32_t>(n))) != 0) {
            return n;
        }
    }
    return kCarSlots;
}

void ApplyRaceSettings()
{
    const std::int16_t master = LinkMasterNode();
    std::uint32_t group = gLinkGroup;
    if (gSoloRace == 0) {
        // The master's sync group; with no master, the race falls back to kNoLinkGroup.
        group = master < kCarSlots ? static_cast<std::uint32_t>(gSyncGroup[master]) : kNoLinkGroup;
    }
    // The result is discarded; the session and destination follow the group either way.
    static_cast<void>(UpdateLinkGroup(1, static_cast<std::int32_t>(group)));
    // Wrapping: a reported group is any 32-bit word.
    gLinkSession = static_cast<std::int32_t>(group + kSessionBase);
    SetLinkDestination(group);
}

void BeginLinkRace()
{
    // Runs only from phase 0, so repeat calls during a race do nothing until ResetLinkRaceStart.
    if (gRaceStartPhase != 0) {
        return;
    }
    gRaceCountdown = kStartCountdown;
    SetTimer(kSettingsTimerMs);
    gLastBroadcast = 0;
    // Only the master plans; the other nodes take the plan from its settings events in
    // TakeRaceSettings.
    if (IsMaster()) {
        PlanRace();
    }
    gRaceStartPhase = 1;
}

void BroadcastRaceSettings()
{
    // Repeated every 200 ms while in phase 1; receivers ignore repeats once gRaceSettingsApplied
    // is set.
    if (gRaceStartPhase != 1 || !IsMaster() || !BroadcastDue()) {
        return;
    }
    const LinkEventItem items[] = {{kKeyNode, gLocalSlot},
                                   {kKeyTrack, gTrackIndex},
                                   {kKeySeconds, gRaceCountdown},
                                   {kKeyWord, static_cast<std::int32_t>(gRaceSlotFlags)},
                                   {kKeySlotNodes, static_cast<std::int32_t>(gSlotNodeWord)},
                                   {kKeyDroneNumbers, static_cast<std::int32_t>(gDroneNumberWord)}};
    SendLinkEvent(kRaceSettings, items);
    gLastBroadcast = LinkClock();
}

void BroadcastRaceStatus()
{
    // Every node, master or not, moves from phase 2 to 3 here, restarting the countdown on a 3999
    // ms timer.
    if (gRaceStartPhase == 2) {
        gRaceCountdown = kStartCountdown;
        SetTimer(kCountdownTimerMs);
        gRaceStartPhase = 3;
        gLastBroadcast = 0;
    }
    if (!IsMaster() || !BroadcastDue()) {
        return;
    }
    const LinkEventItem items[] = {{kKeyNode, gLocalSlot},
                                   {kKeyTrack, gTrackIndex},
                                   {kKeySeconds, GetTimerRemaining() / 1000}};
    SendLinkEvent(kRaceCountdownStatus, items);
    gLastBroadcast = LinkClock();
}

void OnCarFinished(std::uint32_t slot, std::uint32_t time, std::uint32_t flag)
{
    if (slot >= kCarSlots) {
        return;
    }
    gCarView[slot].finish_pending = 0;
    const bool tournament = IsTournamentMode();
    // A human finish before gHumansFinished is set cuts the race to 5 s from now when more is
    // left. Example: 60000 elapsed with 20000 remaining gives a duration of 65000. In a tournament
    // this applies only with kTournamentStarts.
    if (gCarState[slot].driver == kHumanDriver && gHumansFinished == 0 &&
        (!tournament || gOptionMode == kTournamentStarts) && GetTimerRemaining() > kFinishCutMs) {
        gTimerDuration = GetTimerElapsed() + kFinishCutMs;
    }
    // A non-zero flag ends the race without recording this finish or recomputing places.
    if (flag != 0) {
        SetGameMode(kModeRaceOver);
        return;
    }
    gCarView[slot].finish_time = static_cast<std::int32_t>(time);
    gCarView[slot].finished = 1;

    std::array<std::int16_t, kCarSlots> order{};
    int count = 0;
    // Only cars whose active_car lies in slot range are placed, so count may be below gCarCount.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t active = gCarState[i].active_car;
        if (active >= 0 && active < kCarSlots) {
            order[static_cast<std::size_t>(count++)] = active;
        }
    }
    // Finished cars first, each group by finish time (unsigned), ties to the
    // lower slot. At most eight: an insertion sort.
    const auto before = [](std::int16_t a, std::int16_t b) {
        const CarView& va = gCarView[a];
        const CarView& vb = gCarView[b];
        if (va.finished != vb.finished) {
            return va.finished > vb.finished;
        }
        // Compared unsigned, so a negative time sorts after every non-negative one.
        const auto ta = static_cast<std::uint32_t>(va.finish_time);
        const auto tb = static_cast<std::uint32_t>(vb.finish_time);
        return ta != tb ? ta < tb : a < b;
    };
    for (int i = 1; i < count; ++i) {
        const std::int16_t moving = order[static_cast<std::size_t>(i)];
        int j = i;
        for (; j > 0 && before(moving, order[static_cast<std::size_t>(j - 1)]); --j) {
            order[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j - 1)];
        }
        order[static_cast<std::size_t>(j)] = moving;
    }
    int humansFinished = 0;
    // Places are 0-based and given to every listed car; unfinished cars come after all finished
    // ones.
    for (int place = 0; place < count; ++place) {
        const std::int16_t s = order[static_cast<std::size_t>(place)];
        gCarView[s].place = static_cast<std::uint8_t>(place);
        humansFinished += gCarView[s].finished == 1 && gCarState[s].driver == kHumanDriver;
    }
    // In a tournament, once every human has finished, setting gHumansFinished stops further finish
    // cuts and the duration becomes 1000 ms.
    if (tournament && humansFinished == gHumanCount) {
        gHumansFinished = 1;
        gTimerDuration = kAllFinishedMs;
    }
}

// Phase 0 lets BeginLinkRace run again, and the cleared broadcast stamp makes the next broadcast
// immediate.
void ResetLinkRaceStart()
{
    gRaceStartPhase = 0;
    gRaceCountdown = 0;
    gRaceSlotFlags = 0;
    gSlotNodeWord = 0;
    gDroneNumberWord = 0;
    gRaceSettingsApplied = 0;
    gLastBroadcast = 0;
}

} // namespace cvn
