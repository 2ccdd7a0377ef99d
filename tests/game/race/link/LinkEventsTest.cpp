/*
 * Checks how link events are validated and handled, and what they do to the shared race globals.
 * The fixture starts the link as node 0. Most tests then inject event bytes from another node
 * through the test kit and drain the message ring with ProcessLinkMessages, so each event's
 * handler runs. They then check slots, node masks, the timer or the game mode. Other tests set
 * globals by hand and call the race-start routines directly. The fixture's RaceClock, LinkDriver
 * and LinkBus move game time and capture what the link sends.
 */
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/LittleEndian.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <set>

namespace cvn {
namespace {

using test::Bytes;

// Each test starts after the link has begun as node 0 and the messages queued by that start have
// been drained, so only the test's own messages are in the ring.
class LinkEventsTest : public test::RaceTest
{
protected:
    LinkEventsTest()
    {
        test::StartLink(0);
        Drain();
    }

    // Runs the false pass of ProcessLinkMessages. The tests compare its result with 0 when an
    // event is taken and with kLinkBadMessage when it is refused.
    static std::int32_t Drain() { return ProcessLinkMessages(false); }

    // Offers an event from node sender and runs its handler; the handler's result.
    static std::int32_t Deliver(std::uint32_t event, const std::vector<LinkEventItem>& items,
                                std::uint32_t sender = 1)
    {
        // The reply address is the sender's own node address, so it agrees with the node in the
        // event.
        test::Inject(test::EventBytes(event, items, sender), test::NodeAddress(sender));
        return Drain();
    }

    // Game time that the tests control: AdvanceMs and LinkDriver move it, so timed steps such as
    // timers and claim expiry fall on exact milliseconds.
    test::RaceClock clock_;
};

// Items are {key, value} pairs, and every case leads with the node item {1, 1} from node 1. Keys 0
// and 23 are refused, while 22 is taken even under an unknown event id. Values are range-checked
// per key: track 6 passes and 7 fails, and a timer reply of -2000 ms passes while -2001 and 20001
// fail.
TEST_F(LinkEventsTest, ItemValuesAndKeys)
{
    struct Case
    {
        const char* what;
        std::uint32_t event;
        std::vector<LinkEventItem> items;
        bool taken;
    };
    const Case cases[] = {
        {"track 7", kViewChange, {{1, 1}, {2, 7}, {11, 0}}, false},
        {"track 6", kViewChange, {{1, 1}, {2, 6}, {11, 0}}, true},
        {"21 seconds", kRaceCountdownStatus, {{1, 1}, {2, 0}, {6, 21}}, false},
        {"-2000 ms", kTimerReply, {{1, 1}, {15, -2000}}, true},
        {"-2001 ms", kTimerReply, {{1, 1}, {15, -2001}}, false},
        {"20001 ms", kTimerReply, {{1, 1}, {15, 20001}}, false},
        {"key 0", 4000, {{1, 1}, {0, 1}}, false},
        {"key 23", 4000, {{1, 1}, {23, 1}}, false},
        {"unknown event, good keys", 4000, {{1, 1}, {22, 99}}, true},
        {"laps 100", kCarChoice, {{1, 1}, {4, 0}, {5, 0}, {17, 0}, {21, 0}, {22, 100}}, false},
        {"link state 6", kHeartbeat, {{1, 1}, {20, 6}, {11, 1000}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Deliver(c.event, c.items), c.taken ? 0 : kLinkBadMessage) << c.what;
    }
}

// Every malformed form must be refused and must leave gLinkAliveMask unchanged, so a refused
// message does not mark its sender alive.
TEST_F(LinkEventsTest, EventSchemaRows)
{
    const auto heartbeat = [](std::uint32_t sender) {
        return test::EventBytes(
            kHeartbeat, {{1, static_cast<std::int32_t>(sender)}, {20, 2}, {11, 1000}}, sender);
    };
    std::vector<std::pair<const char*, Bytes>> bad;
    {
        // Seventeen items, with a proper node item first, so only the count is over the limit.
        std::vector<LinkEventItem> many(17, {22, 1});
        many[0] = {1, 1};
        bad.push_back({"count 17", test::EventBytes(4000, many, 1)});
    }
    {
        // Four good items of which the header's length covers three.
        Bytes b = test::EventBytes(4000, {{1, 1}, {22, 1}, {22, 1}, {22, 1}}, 1);
        // Shortens the header length by one item, so three of the four items fit inside it.
        WriteU16(b.data() + kMsgLength, static_cast<std::uint16_t>(b.size() - kEvItemSize));
        bad.push_back({"count past length", b});
    }
    // The node has to be given under key 1; key 5 holding the node's number does not count.
    bad.push_back(
        {"any-value key as node", test::EventBytes(kHeartbeat, {{5, 1}, {20, 2}, {11, 1000}}, 1)});
    bad.push_back({"node item of another node",
                   test::EventBytes(kHeartbeat, {{1, 2}, {20, 2}, {11, 1000}}, 1)});
    {
        Bytes b = heartbeat(1);
        // The tag at kEvNode must also name the sending node.
        WriteU16(b.data() + kEvNode, 2);
        bad.push_back({"tag of another node", b});
    }
    {
        Bytes b = heartbeat(1);
        // The sender field holds the node shifted left 4 bits. Node 9 is written consistently into
        // the sender, the tag and the first item's value, so only the node number itself is out of
        // range.
        WriteU32(b.data() + kMsgSender, 9u << 4);
        WriteU16(b.data() + kEvNode, 9);
        WriteU32(b.data() + kEvItems + 4, 9);
        bad.push_back({"sender 9", b});
    }
    // Slot 8 is refused, while slot 7 is taken in the good form further down.
    bad.push_back({"266 slot 8",
                   test::EventBytes(kCarFinishedEvent, {{1, 1}, {16, 8}, {8, 100}, {11, 0}}, 1)});
    // A finish event has to end with key 11 or key 9, as the good forms do; key 10 is refused.
    bad.push_back({"266 ending key 10",
                   test::EventBytes(kCarFinishedEvent, {{1, 1}, {16, 2}, {8, 100}, {10, 0}}, 1)});
    // A car choice needs five items and a group proposal needs three. A select sync needs its keys
    // in order, so a key 2 in the second position fails.
    bad.push_back(
        {"259 with 4 items", test::EventBytes(kCarChoice, {{1, 1}, {4, 0}, {5, 0}, {17, 0}}, 1)});
    bad.push_back({"274 with 2 items", test::EventBytes(kGroupProposal, {{1, 1}, {5, 3}}, 1)});
    bad.push_back(
        {"262 keys shifted",
         test::EventBytes(kCarSelectSync, {{1, 1}, {5, 0}, {2, 0}, {5, 0}, {5, 0}, {5, 0}}, 1)});
    for (const auto& [what, bytes] : bad) {
        const std::uint32_t alive = gLinkAliveMask;
        test::Inject(bytes, test::NodeAddress(1));
        EXPECT_EQ(Drain(), kLinkBadMessage) << what;
        EXPECT_EQ(gLinkAliveMask, alive) << what;
    }
    // The good forms pass.
    EXPECT_EQ(Deliver(kCarChoice, {{1, 1}, {4, 0}, {5, 0}, {17, 0}, {21, 0}}), 0);
    EXPECT_EQ(Deliver(kCarFinishedEvent, {{1, 1}, {16, 7}, {8, 100}, {9, 1}}), 0);
    // A well-formed heartbeat is taken, and its key 20 value is stored as slot 1's link_state.
    test::Inject(heartbeat(1), test::NodeAddress(1));
    EXPECT_EQ(Drain(), 0);
    EXPECT_EQ(gRaceSlot[1].link_state, 2u);
}

TEST_F(LinkEventsTest, GroupIsPickedStaggeredAndKept)
{
    // Starting as node 2 adds two steps of 125 ms: 1000 + 250 + 250 = 1500 ms, so 1490 ms is short
    // of the pick and 1520 ms is past it.
    test::StartLink(2);
    test::LinkDriver driver(clock_);
    driver.Run(1490);
    EXPECT_EQ(gLinkGroup, kNoLinkGroup); // 1000 + 125 x 2 + 250 ms not yet over
    driver.Run(30);
    ASSERT_NE(gLinkGroup, kNoLinkGroup);
    const std::uint32_t group = gLinkGroup;
    EXPECT_LT(group, 16u);
    // With no other node claiming it, the group stays the same for a further 5 s.
    driver.Run(5000);
    EXPECT_EQ(gLinkGroup, group);
}

TEST_F(LinkEventsTest, ClaimedGroupIsPickedAgain)
{
    test::LinkDriver driver(clock_);
    // A fixed seed makes the random group choices repeatable. As node 0 the pick comes after 1000
    // + 250 = 1250 ms, which is inside the first 1400 ms.
    SeedGameRand(3);
    driver.Run(1400);
    std::set<std::uint32_t> seen;
    // In each round node 1 proposes our current group. Within 300 ms node 0 has to move to another
    // group, and 1100 ms later the claim has expired, so the next round starts clean.
    for (int round = 0; round < 5; ++round) {
        const std::uint32_t group = gLinkGroup;
        ASSERT_NE(group, kNoLinkGroup);
        seen.insert(group);
        // Node 1 reports our group as its own.
        test::Inject(test::EventBytes(kGroupProposal,
                                      {{1, 1}, {5, static_cast<std::int32_t>(group)}, {5, 255}}, 1),
                     test::NodeAddress(1));
        driver.Run(300);
        EXPECT_NE(gLinkGroup, group) << round;
        driver.Run(1100); // its claim expires
    }
    // At least two different groups seen shows the re-picks do not always land on the same number.
    EXPECT_GE(seen.size(), 2u);
}

TEST_F(LinkEventsTest, DroneNumbersByJoinTime)
{
    gLocalSlot = 0;
    gRaceSlot[0].track = 5;
    // Slots 1 to 3 share track 2 and are numbered by join time: 70000 gets 5, 70200 gets 6 and
    // 70300 gets 7.
    const std::uint32_t joined[] = {70000, 70300, 70200};
    for (int i = 0; i < 3; ++i) {
        RaceSlot& slot = gRaceSlot[i + 1];
        slot.track = 2;
        slot.flags = kSlotJoined;
        slot.joined_at = joined[i];
    }
    AssignDroneNumbers();
    EXPECT_EQ(gRaceSlot[1].drone_number, 5);
    EXPECT_EQ(gRaceSlot[2].drone_number, 7);
    EXPECT_EQ(gRaceSlot[3].drone_number, 6);
    EXPECT_EQ(gRaceSlot[0].drone_number, 8); // marked, never joined
    // Racing alone with drones: 7.
    gRaceSlot[0].flags = kSlotAlone | kSlotDrones;
    // The alone and drones flags change slot 0's number to 7 and clear the numbers of the other
    // slots.
    AssignDroneNumbers();
    EXPECT_EQ(gRaceSlot[0].drone_number, 7);
    EXPECT_EQ(gRaceSlot[1].drone_number, 0);
}

TEST_F(LinkEventsTest, RacePlanWords)
{
    // Nodes 1 and 4 are in the link, with human cars in slots 1 and 4; slot 4 also asks for
    // drones.
    gLinkNodeMask = 0b10010;
    gRaceSlot[1].flags = kSlotJoined | kSlotCarChosen;
    gRaceSlot[4].flags = kSlotJoined | kSlotCarChosen | kSlotDrones;
    gLocalSlot = 1;
    BeginLinkRace();
    EXPECT_EQ(gRaceStartPhase, 1);
    EXPECT_EQ(gSlotNodeWord, 0x414C1491u);
    EXPECT_EQ(gRaceSlotFlags, 0x92u);
    EXPECT_EQ(gSoloRace, 0);
    // Computer slots 0, 2, 3, 5, 6, 7 numbered 0..5, humans 6 and 7.
    std::set<std::uint32_t> computers;
    // gDroneNumberWord holds 4 bits per slot, with slot k at bits 4k to 4k+3. The humans in slots
    // 1 and 4 are read at bits 4 and 16.
    for (int k : {0, 2, 3, 5, 6, 7}) {
        computers.insert((gDroneNumberWord >> (4 * k)) & 0xF);
    }
    EXPECT_EQ(computers, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    const std::set<std::uint32_t> humans = {(gDroneNumberWord >> 4) & 0xF,
                                            (gDroneNumberWord >> 16) & 0xF};
    EXPECT_EQ(humans, (std::set<std::uint32_t>{6, 7}));
    // With the phase already at 1, a second call leaves it there and recomputes nothing visible.
    BeginLinkRace(); // once per start
    EXPECT_EQ(gRaceStartPhase, 1);

    // Resetting the phase lets the start run again. Without the drones flag on slot 4, the two
    // humans take numbers 0 and 1 instead of 6 and 7.
    gRaceStartPhase = 0;
    gRaceSlot[4].flags = kSlotJoined | kSlotCarChosen;
    BeginLinkRace();
    EXPECT_EQ(gSlotNodeWord, 0xFEDCBA98u);
    EXPECT_EQ(
        std::set<std::uint32_t>({(gDroneNumberWord >> 4) & 0xF, (gDroneNumberWord >> 16) & 0xF}),
        (std::set<std::uint32_t>{0, 1}));
}

TEST_F(LinkEventsTest, CountdownSecondsFromTheMasterTimer)
{
    test::LinkBus bus;
    // Only node 0 is in the link. Phase 2 moves to 3 and the master timer is set to 3999 ms.
    gLinkNodeMask = 1;
    gRaceStartPhase = 2;
    BroadcastRaceStatus();
    EXPECT_EQ(gRaceStartPhase, 3);
    EXPECT_EQ(GetTimerRemaining(), 3999);
    const std::int32_t sent[] = {3, 2, 0};
    const std::int64_t waits[] = {0, 1000, 2000};
    for (int i = 0; i < 3; ++i) {
        clock_.AdvanceMs(waits[i]);
        // The first countdown event was sent by the call before the loop, at 0 ms. The later ones
        // go out at 1000 and 2000 ms and carry 3, 2 and then 0 as the third item.
        if (i > 0) {
            BroadcastRaceStatus();
        }
        const auto events = bus.SentEvents(kRaceCountdownStatus);
        ASSERT_EQ(events.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(events.back().Items()[2].value, sent[i]);
    }
    // Not again within 200 ms.
    clock_.AdvanceMs(200);
    BroadcastRaceStatus();
    // The count stays at three, because 200 ms after the last send is too soon for another.
    EXPECT_EQ(bus.SentEvents(kRaceCountdownStatus).size(), 3u);
}

TEST_F(LinkEventsTest, Finishes)
{
    SetGameMode(kModeRace);
    gCarCount = 3;
    for (int i = 0; i < 3; ++i) {
        // Three cars are racing, in slots 1, 3 and 5.
        gCarState[i].active_car = static_cast<std::int16_t>(i * 2 + 1); // slots 1, 3, 5
    }
    gCarState[3].driver = 2;
    gHumanCount = 1;
    SetTimer(30000);
    // Slot 3's finish cuts the 30000 ms left to the 5000 ms given in key 8.
    EXPECT_EQ(Deliver(kCarFinishedEvent, {{1, 1}, {16, 3}, {8, 5000}, {11, 0}}), 0);
    EXPECT_EQ(GetTimerRemaining(), 5000); // a human finished: the rest is cut
    EXPECT_EQ(Deliver(kCarFinishedEvent, {{1, 1}, {16, 1}, {8, 5000}, {11, 0}}), 0);
    // Slots 1, 3 and 5 end in places 0, 1 and 2, and slot 3 is marked finished.
    EXPECT_EQ(gCarView[1].place, 0);
    EXPECT_EQ(gCarView[3].place, 1);
    EXPECT_EQ(gCarView[5].place, 2);
    EXPECT_EQ(gCarView[3].finished, 1);
    // The flag ends the race without a finish.
    EXPECT_EQ(Deliver(kCarFinishedEvent, {{1, 1}, {16, 5}, {8, 4000}, {9, 1}}), 0);
    EXPECT_EQ(gGameMode, kModeRaceOver);
    EXPECT_EQ(gCarView[5].finished, 0);
}

TEST_F(LinkEventsTest, TrackChoiceWaitsForJoiningNodes)
{
    SetGameMode(kModeTrackSelect);
    SetTimer(16000);
    // While slot 2 is still at link state 2, a track choice from node 1 is stored as node 1's
    // state 3. The timer, the reply, the node mask and gTrackGroupDone all stay untouched.
    gRaceSlot[2].link_state = 2; // still joining
    test::LinkBus bus;
    EXPECT_EQ(Deliver(kTrackChoice, {{1, 1}, {2, 3}, {5, kSlotJoined}, {15, 5000}}), 0);
    EXPECT_EQ(GetTimerRemaining(), 16000);
    EXPECT_TRUE(bus.SentEvents(kTimerReply).empty());
    EXPECT_EQ(gLinkNodeMask, 0u);
    EXPECT_EQ(gTrackGroupDone, 0);
    EXPECT_EQ(gRaceSlot[1].link_state, 3u);

    // With every slot at state 3 and slot 0 on the same track, the choice completes: the timer
    // takes the 5000 ms from key 15, one timer reply goes out, nodes 0 and 1 form the mask, and
    // gTrackGroupDone is set.
    gRaceSlot[2].link_state = 3;
    gRaceSlot[0].link_state = 3;
    gRaceSlot[0].track = 3;
    gRaceSlot[0].flags = kSlotJoined | kSlotTrackChosen;
    EXPECT_EQ(Deliver(kTrackChoice, {{1, 1}, {2, 3}, {5, kSlotJoined}, {15, 5000}}), 0);
    EXPECT_EQ(GetTimerRemaining(), 5000);
    ASSERT_EQ(bus.SentEvents(kTimerReply).size(), 1u);
    EXPECT_EQ(gLinkNodeMask, 0b11u);
    EXPECT_EQ(gTrackGroupDone, 1);
}

TEST_F(LinkEventsTest, DropsOnlyOtherNodesBeforeTheRace)
{
    gLinkAliveMask = 0b111;
    gLinkNodeMask = 0b111;
    gRaceSlot[2].flags = kSlotJoined;
    gRaceSlot[1].node = 0;
    // Dropping node 0, our own node, changes nothing. Dropping node 2 during a race changes
    // nothing either.
    DropLinkNode(6, 0);
    EXPECT_EQ(gLinkAliveMask, 0b111u);
    SetGameMode(kModeRace);
    DropLinkNode(6, 2);
    EXPECT_EQ(gLinkAliveMask, 0b111u);
    SetGameMode(kModeCarSelect);
    // In car select, node 2 leaves both masks, its slot is unjoined with link_state 0, and the
    // live car list is rebuilt.
    DropLinkNode(6, 2);
    EXPECT_EQ(gLinkAliveMask, 0b011u);
    EXPECT_EQ(gLinkNodeMask, 0b011u);
    EXPECT_EQ(gRaceSlot[2].flags & kSlotJoined, 0);
    EXPECT_EQ(gRaceSlot[2].link_state, 0u);
    // The live list: slot 1 is simulated by node 0; the others have no node.
    EXPECT_EQ(gCarCount, 1);
    EXPECT_EQ(gCarState[0].active_car, 1);
}

TEST_F(LinkEventsTest, HandlerSendsAreTakenInTheSameDrain)
{
    // A join from node 1 is answered (257), and the answer comes back through
    // the loopback into the ring that is being drained: one ring's worth is
    // taken per drain, so the answer is handled now.
    SetGameMode(kModeTrackSelect);
    test::LinkBus bus;
    EXPECT_EQ(Deliver(kTrackSelectJoin, {{1, 1}, {2, 4}, {5, 0}, {5, 0}}), 0);
    ASSERT_EQ(bus.SentEvents(kTrackSelectReply).size(), 1u);
    // An empty ring after a single drain shows the looped-back reply was handled in that same
    // pass. That reply marks slot 0 as joined, and the join set slot 1's track to 4.
    EXPECT_EQ(RingCount(gMessageRing), 0u);
    EXPECT_EQ(gRaceSlot[0].flags & kSlotJoined, kSlotJoined);
    EXPECT_EQ(gRaceSlot[1].track, 4);
}

} // namespace
} // namespace cvn
