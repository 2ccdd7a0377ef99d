/*
 * Covers the link's receive filter, message ring and per-message handlers, along with the send,
 * mirror and clamp rules for car states. Messages are injected through the test kit, which offers
 * them to the filter at once. GetLinkCounters shows whether each one was queued, rejected or
 * latched. A drain runs both passes of ProcessLinkMessages. The number of live packets is then
 * compared with the baseline taken after setup, to show every packet was released whether it was
 * taken or refused.
 */
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/LittleEndian.h"
#include "game/race/TrackLoad.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace cvn {
namespace {

// The world item hits the link passed on: item and car.
std::vector<std::pair<int, std::int16_t>> gHits;

using test::Bytes;

// After setup the link is running as node 0, nothing is left queued, and baseline_ records the
// packets that normally stay alive.
class LinkMessagesTest : public test::RaceTest
{
protected:
    LinkMessagesTest()
    {
        test::StartLink(0);
        Drain();
        baseline_ = LivePacketCount();
    }

    // Runs both the false and the true pass, so every kind of queued message is handled and freed;
    // the results are ignored.
    static void Drain()
    {
        static_cast<void>(ProcessLinkMessages(false));
        static_cast<void>(ProcessLinkMessages(true));
    }

    test::RaceClock clock_;
    std::int64_t baseline_ = 0;
};

// Compares byte by byte, so a record holding NaN still equals its copy, and any change to any byte
// counts.
bool SameRecord(const RemoteCarState& a, const RemoteCarState& b)
{
    return std::memcmp(&a, &b, sizeof(RemoteCarState)) == 0;
}

// A taken offer raises the queued counter by exactly one, and a refused one raises the rejected
// counter by one. Own car states, acks for other nodes, unknown types and ids, and out-of-range
// sizes or lengths are refused. A foreign session is refused only in the 105-while-103 case;
// session 0 is taken while in 103, and in session 0 anything is taken.
TEST_F(LinkMessagesTest, FilterTakesOrRejectsEachOffer)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int used;
        std::int32_t session;
        bool taken;
    };
    // Each helper starts from a valid ack or object hit and changes one header field, so that
    // field alone decides the outcome.
    const auto withType = [](std::uint8_t type) {
        Bytes b = test::AckBytes(0, 1, 0x10);
        b[kMsgType] = type;
        return b;
    };
    const auto withId = [](std::uint8_t id) {
        Bytes b = test::AckBytes(0, 1, 0x10);
        b[kMsgId] = id;
        return b;
    };
    const auto withLength = [](std::uint16_t length) {
        Bytes b = test::ObjectHitBytes(0x8001, 1, 1);
        WriteU16(b.data() + kMsgLength, length);
        return b;
    };
    const test::CarStateFields car{.slot = 0};
    const Case cases[] = {
        {"own car state", test::CarStateBytes(car, 0), -1, 0, false},
        {"another node's car state", test::CarStateBytes(car, 1), -1, 0, true},
        {"session 105 while in 103", test::ObjectHitBytes(0x8001, 1, 1, 105), -1, 103, false},
        {"session 0 while in 103", test::ObjectHitBytes(0x8001, 1, 1, 0), -1, 103, true},
        {"session 203 while in 103", test::ObjectHitBytes(0x8001, 1, 1, 203), -1, 103, true},
        {"session 105 while in 0", test::ObjectHitBytes(0x8001, 1, 1, 105), -1, 0, true},
        {"ack for another node", test::AckBytes(2, 1, 0x20), -1, 0, false},
        {"ack for this node", test::AckBytes(0, 1, 0x00), -1, 0, true},
        {"type 25", withType(25), -1, 0, false},
        {"id 31", withId(31), -1, 0, false},
        {"id 2", withId(2), -1, 0, false},
        {"used 15", test::AckBytes(0, 1, 0), 15, 0, false},
        {"used 241", test::AckBytes(0, 1, 0), 241, 0, false},
        {"used short of the length", test::AckBytes(0, 1, 0), 35, 0, false},
        {"length short of the id's", withLength(31), -1, 0, false},
        {"length past used", withLength(33), -1, 0, false},
    };
    for (const Case& c : cases) {
        gLinkSession = c.session;
        const LinkCounters before = GetLinkCounters();
        test::Inject(c.bytes, test::NodeAddress(1), c.used);
        const LinkCounters after = GetLinkCounters();
        EXPECT_EQ(after.queued - before.queued, c.taken ? 1u : 0u) << c.what;
        // (A taken message's acknowledgement goes to node 1 and is refused here.)
        if (!c.taken) {
            EXPECT_EQ(after.rejected - before.rejected, 1u) << c.what;
        }
        Drain();
        // Once drained, nothing stays alive, whether the offer was taken or refused.
        EXPECT_EQ(LivePacketCount(), baseline_) << c.what;
    }
}

TEST_F(LinkMessagesTest, BroadcastObjectCarriesSessionZero)
{
    test::LinkBus bus;
    gLinkSession = 103;
    SetLinkDestination(255);
    const std::uint8_t body[kObjectHitLength] = {};
    // Index 0 is the broadcast and index 2 is the send to destination 255; indices 1 and 3 are
    // their acks. The explicit broadcast goes out with session 0. The send to 255 is addressed to
    // the broadcast address but keeps session 103.
    static_cast<void>(SendLinkMessage(std::span(body), kObjectHitId, gBroadcastAddress));
    static_cast<void>(SendLinkMessage(std::span(body), kObjectHitId, gLinkDestination));
    ASSERT_EQ(bus.Sent().size(), 4u); // two messages, each acknowledged
    EXPECT_EQ(bus.Sent()[0].Session(), 0);
    EXPECT_EQ(bus.Sent()[2].Session(), 103);
    EXPECT_EQ(bus.Sent()[2].dest, gBroadcastAddress);
    Drain();
    EXPECT_EQ(LivePacketCount(), baseline_);
}

// The ring holds at most 255 messages, so the 256th is not queued and the count does not change.
TEST_F(LinkMessagesTest, FullRingDropsThe256th)
{
    // Acknowledgements are not acknowledged again: one packet each.
    for (int i = 0; i < 255; ++i) {
        test::Inject(test::AckBytes(0, 1, 0));
    }
    EXPECT_EQ(RingCount(gMessageRing), 255u);
    const LinkCounters before = GetLinkCounters();
    test::Inject(test::AckBytes(0, 1, 0));
    EXPECT_EQ(GetLinkCounters().queued, before.queued);
    EXPECT_EQ(RingCount(gMessageRing), 255u);
    Drain();
    EXPECT_EQ(RingCount(gMessageRing), 0u);
    EXPECT_EQ(LivePacketCount(), baseline_);
}

TEST_F(LinkMessagesTest, RaceSettingsLatchOnce)
{
    const std::vector<LinkEventItem> items = {{1, 1}, {2, 0}, {6, 3}, {5, 0}, {13, 0}, {14, 0}};
    // Latching happens when the message is injected, before any drain. While gRaceSettingsSeen is
    // set, a second settings event does not latch, and clearing the flag lets the next one latch.
    test::Inject(test::EventBytes(kRaceSettings, items, 1));
    EXPECT_EQ(GetLinkCounters().settings_latched, 1u);
    EXPECT_EQ(gRaceSettingsSeen, 1);
    test::Inject(test::EventBytes(kRaceSettings, items, 1));
    EXPECT_EQ(GetLinkCounters().settings_latched, 1u);
    gRaceSettingsSeen = 0;
    test::Inject(test::EventBytes(kRaceSettings, items, 1));
    EXPECT_EQ(GetLinkCounters().settings_latched, 2u);
    // Another event of id 22 does not latch.
    gRaceSettingsSeen = 0;
    test::Inject(test::EventBytes(kGroupProposal, {{1, 1}, {5, 3}, {5, 255}}, 1));
    EXPECT_EQ(gRaceSettingsSeen, 0);
    Drain();
}

TEST_F(LinkMessagesTest, BadCarStatesLeaveTheRecord)
{
    test::CarStateFields good{.slot = 2};
    good.pos = {10.0f, 20.0f, 30.0f};
    test::Inject(test::CarStateBytes(good, 1));
    Drain();
    const RemoteCarState kept = gRemoteCarState[2];
    ASSERT_EQ(kept.fresh, 1);
    ASSERT_EQ(kept.pos.y, 20.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        test::CarStateFields fields;
    };
    std::vector<Case> cases;
    // Each bad case starts from the good state with pos moved to 1, 2, 3 and one field broken. If
    // a bad message were accepted, the stored position would change.
    const auto bad = [&](const char* what, auto change) {
        test::CarStateFields f = good;
        f.pos = {1.0f, 2.0f, 3.0f};
        change(f);
        cases.push_back({what, f});
    };
    bad("time scale 2.5", [](auto& f) { f.time_scale = 2.5f; });
    bad("time scale 0.05", [](auto& f) { f.time_scale = 0.05f; });
    bad("quaternion 7", [](auto& f) { f.quat.y = 7.0f; });
    bad("NaN position", [&](auto& f) { f.pos.x = nan; });
    bad("NaN steer", [&](auto& f) { f.steer = nan; });
    bad("huge rate", [](auto& f) { f.susp_rate[3] = 2.0e6f; });
    bad("checkpoint 16", [](auto& f) { f.checkpoint = 16; });
    bad("lap 41", [](auto& f) { f.lap = 41; });
    bad("follower laps -41", [](auto& f) { f.follower_laps = -41; });
    // Out-of-range time scales, a quaternion component of 7, NaN values, huge rates, checkpoint
    // 16, lap 41 and follower laps of -41 each have to leave the stored record byte-identical.
    for (const Case& c : cases) {
        test::Inject(test::CarStateBytes(c.fields, 1));
        Drain();
        EXPECT_TRUE(SameRecord(gRemoteCarState[2], kept)) << c.what;
    }
    EXPECT_EQ(LivePacketCount(), baseline_);
}

TEST_F(LinkMessagesTest, ReceivedStatesAreClamped)
{
    test::CarStateFields f{.slot = 3};
    f.follower_laps = -5;
    f.lap = -5;
    f.link_bits = 0x0000'1F5E; // model 14, engine 5, other bits kept
    test::Inject(test::CarStateBytes(f, 1));
    Drain();
    // Negative follower laps are clamped to 0, while a lap of -5 is stored as sent. The link bits
    // are stored with the rewrite shown in the expected value.
    EXPECT_EQ(gRemoteCarState[3].follower_laps, 0);
    EXPECT_EQ(gRemoteCarState[3].lap, -5);
    EXPECT_EQ(gRemoteCarState[3].bits, 0x0000'1F2Bu);
}

TEST_F(LinkMessagesTest, NewestStateOfASlotIsHandled)
{
    for (float x : {1.0f, 2.0f, 3.0f}) {
        test::CarStateFields f{.slot = 2};
        f.pos.x = x;
        test::Inject(test::CarStateBytes(f, 1));
    }
    test::CarStateFields far{.slot = 9};
    test::Inject(test::CarStateBytes(far, 1));
    // Three states for slot 2 and one for slot 9 give four live packets.
    EXPECT_EQ(LivePacketCount(), baseline_ + 4);
    // A single true pass returns 0, keeps the last of the three slot 2 states (x = 3) and frees
    // all four packets, the slot 9 one included.
    EXPECT_EQ(ProcessLinkMessages(true), 0);
    EXPECT_EQ(gRemoteCarState[2].pos.x, 3.0f);
    EXPECT_EQ(LivePacketCount(), baseline_);
    // A car simulated here keeps its own state.
    gCarState[2].drone_here = 1;
    gRemoteCarState[2].fresh = 0;
    test::Inject(test::CarStateBytes({.slot = 2}, 1));
    Drain();
    EXPECT_EQ(gRemoteCarState[2].fresh, 0);
}

TEST_F(LinkMessagesTest, MirroredTrackMirrorsOnSendAndReceipt)
{
    test::LinkBus bus;
    gTrackMirrored = 1;
    CarState& car = gCarState[0];
    car.link_vel = {0.0f, 3.0f, 0.0f};
    car.link_state_bits = 0x2;
    car.link_bits = 0x7 << 10; // surface field of wheel 3
    car.link_time_scale = 1.0f;
    for (int i = 0; i < 9; i += 4) {
        car.link_orient[i] = 1.0f;
    }
    car.link_spin[0] = 5.0f;
    ASSERT_EQ(SendCarStateMessage(0), 0);
    ASSERT_EQ(bus.Sent().size(), 1u); // its own state is not taken back
    const Bytes& sent = bus.Sent()[0].bytes;
    // On a mirrored track the sent velocity y is negated, state bit 0x2 becomes 0x4, and the field
    // at bit 10 moves to bit 13. Spin 0 is read back at offset 4 of the spin block.
    EXPECT_EQ(ReadF32(sent.data() + kCsVel + 4), -3.0f);
    EXPECT_EQ(ReadU32(sent.data() + kCsStateBits), 0x4u);
    EXPECT_EQ(ReadU32(sent.data() + kCsLinkBits), 0x7u << 13);
    EXPECT_EQ(ReadF32(sent.data() + kCsSpin + 4), 5.0f);

    // Another node's mirrored message is stored unmirrored.
    Bytes other = sent;
    WriteU16(other.data() + kCsSlot, 4);
    // Re-labels the copy as slot 4 from node 1, so it passes the own-state filter and is stored
    // with its mirroring undone.
    WriteU32(other.data() + kMsgSender, 1 << 4);
    test::Inject(other);
    Drain();
    EXPECT_EQ(gRemoteCarState[4].vel.y, 3.0f);
    EXPECT_EQ(gRemoteCarState[4].state_bits, 0x2u);
    EXPECT_EQ(gRemoteCarState[4].spin[0], 5.0f);

    // Twice is the identity, whatever the bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        Bytes bytes(kCarStateLength);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        Bytes twice = bytes;
        MirrorCarStateMessage(twice);
        MirrorCarStateMessage(twice);
        EXPECT_EQ(twice, bytes);
    }
}

TEST_F(LinkMessagesTest, SendRuleEdges)
{
    test::LinkBus bus;
    CarState& car = gCarState[0];
    car.place_state = -1;
    car.render_pos = car.position = {0, 0, 0};
    // A state is due when nothing has been sent yet, when more than 200 ms have passed, or when
    // render_pos is at least 0.25 from position. Each time it is not due, CarStateSkips counts
    // one, which gives two here.
    ASSERT_TRUE(CarNeedsStateSend(0)); // first: nothing sent before
    clock_.AdvanceMs(200);
    EXPECT_FALSE(CarNeedsStateSend(0));
    clock_.AdvanceMs(1);
    EXPECT_TRUE(CarNeedsStateSend(0));
    car.render_pos = {0.249f, 0, 0};
    EXPECT_FALSE(CarNeedsStateSend(0));
    car.render_pos = {0.25f, 0, 0};
    EXPECT_TRUE(CarNeedsStateSend(0));
    EXPECT_EQ(CarStateSkips(0), 2u);

    SetGameMode(kModeRaceCountdown);
    ASSERT_EQ(SendCarStateMessage(0), 0);
    const std::size_t first = bus.Sent().size();
    // During the countdown the next state can go out only after 125 ms, so 124 ms is too early.
    clock_.AdvanceMs(124);
    static_cast<void>(SendCarStateMessage(0));
    EXPECT_EQ(bus.Sent().size(), first);
    clock_.AdvanceMs(1);
    static_cast<void>(SendCarStateMessage(0));
    EXPECT_EQ(bus.Sent().size(), first + 1);

    // A car starting a placement sends once, parked, then nothing.
    SetGameMode(kModeRace);
    bus.ClearSent();
    car.place_state = 0;
    car.world_vel = {5, 5, 5};
    car.step_scale = 1.0f;
    // At place_state 0 the car sends one state with zero velocity and a pos z of 200. Once
    // place_state is 1, no further send is due.
    ASSERT_TRUE(CarNeedsStateSend(0));
    PackCarState(0, 10);
    ASSERT_EQ(bus.Sent().size(), 1u);
    EXPECT_EQ(ReadF32(bus.Sent()[0].bytes.data() + kCsVel), 0.0f);
    EXPECT_EQ(ReadF32(bus.Sent()[0].bytes.data() + kCsPos + 8), 200.0f);
    car.place_state = 1;
    EXPECT_FALSE(CarNeedsStateSend(0));
}

TEST_F(LinkMessagesTest, AcksAndObjectHits)
{
    test::Inject(test::AckBytes(0, 3, 0));
    Drain();
    // An ack from node 3 sets alive bit 3 and stamps heard_at with the current game clock.
    EXPECT_NE(gLinkAliveMask & (1u << 3), 0u);
    EXPECT_EQ(gRaceSlot[3].heard_at, static_cast<std::uint32_t>(gGameClockMs.load()));

    // The acking node comes from the header; a sender above 7 is dropped.
    const std::uint32_t alive = gLinkAliveMask;
    Bytes wild = test::AckBytes(0, 3, 0);
    // The sender field holds the node shifted left 4 bits; 200 is above 7, so the ack is dropped
    // and the alive mask stays the same.
    WriteU32(wild.data() + kMsgSender, 200u << 4);
    test::Inject(wild);
    Drain();
    EXPECT_EQ(gLinkAliveMask, alive);

    // Object hits reach the world item's hit callback with the car.
    gHits.clear();
    // Only item 5 is armed, and the total of 6 makes 0x7FFF, the index in 0xFFFF, past the items.
    // Only the 0x8005 hit on live car 2 reaches the callback, and that hit disarms the item, so
    // the second 0x8005 hit does nothing.
    gWorldItemTotal = 6;
    gWorldItems[5].armed = 1;
    gWorldItems[5].hit = [](int item, std::int16_t car) {
        gHits.push_back({item, car});
    };
    gCarState[1].live = 1;
    gCarState[2].live = 1;
    test::Inject(test::ObjectHitBytes(0x0005, 2, 1)); // no item flag: nothing
    test::Inject(test::ObjectHitBytes(0x8005, 9, 1)); // car 9: dropped
    test::Inject(test::ObjectHitBytes(0xFFFF, 1, 1)); // past the items: refused
    test::Inject(test::ObjectHitBytes(0x8005, 2, 1));
    test::Inject(test::ObjectHitBytes(0x8005, 1, 1)); // disarmed by the first hit
    Drain();
    ASSERT_EQ(gHits.size(), 1u);
    EXPECT_EQ(gHits[0].first, 5);
    EXPECT_EQ(gHits[0].second, 2);
    EXPECT_EQ(gWorldItems[5].armed, 0);

    // Every delivered message but an ack was acknowledged to its reply address.
    test::LinkBus bus;
    // The taken hit from node 2 is answered at once with an ack to node 2's address, and that ack
    // names node 2 as the acked node.
    test::Inject(test::ObjectHitBytes(0x8006, 1, 2), test::NodeAddress(2));
    ASSERT_EQ(bus.Sent().size(), 1u);
    EXPECT_EQ(bus.Sent()[0].dest, test::NodeAddress(2));
    EXPECT_EQ(bus.Sent()[0].Id(), kAckId);
    EXPECT_EQ(ReadU16(bus.Sent()[0].bytes.data() + kAckAckedNode), 2);
    Drain();
    EXPECT_EQ(LivePacketCount(), baseline_);
}

} // namespace
} // namespace cvn
