/*
 * Tests how node status packets are broadcast, resent and applied. The fixture starts the link as
 * node 0 and drives ticks on a test clock, and a bus records every sent message. StatusSent keeps
 * only the status packets from that record. The tests check the sent bytes, the peer records in
 * gLinkNodes, the hash and timer edges, and that sequence gaps, bad senders and short packets are
 * handled without leaking packets.
 */
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/LittleEndian.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

class LinkNodeStatusTest : public test::RaceTest
{
protected:
    LinkNodeStatusTest() { test::StartLink(0); }

    // Keeps sent messages whose first byte is kStatusPacketType, in send order. Empty messages are
    // skipped before byte 0 is read.
    std::vector<test::SentMessage> StatusSent() const
    {
        std::vector<test::SentMessage> found;
        for (const auto& m : bus_.Sent()) {
            if (!m.bytes.empty() && m.bytes[0] == kStatusPacketType) {
                found.push_back(m);
            }
        }
        return found;
    }

    test::RaceClock clock_;
    test::LinkBus bus_;
    // Declared after clock_ and bus_, so both exist before driver_ is built from them.
    test::LinkDriver driver_{clock_, &bus_};
};

TEST_F(LinkNodeStatusTest, OwnEchoEndsTheResends)
{
    SetGameMode(kModeTrackSelect);
    gTrackIndex = 4;
    driver_.Tick();
    const auto first = StatusSent();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].dest, gBroadcastAddress);
    EXPECT_EQ(first[0].bytes.size(), 128u);
    EXPECT_EQ(first[0].bytes[kStSender], 0);
    EXPECT_EQ(ReadU32(first[0].bytes.data() + kStSequence), 2u);
    EXPECT_EQ(ReadU16(first[0].bytes.data() + kStBlock), 1);
    EXPECT_EQ(first[0].bytes[kStBlock + 2], 4);
    // The echo came back and is applied on the next tick: no more resends
    // until the 4 s check.
    driver_.Run(3000);
    EXPECT_EQ(StatusSent().size(), 1u);
    EXPECT_EQ(gLinkNodes[0].last_sequence, 2u);
    // 3000 + 1100 = 4100 ms have passed by now, beyond the 4 s check, so exactly one resend
    // follows.
    driver_.Run(1100);
    EXPECT_EQ(StatusSent().size(), 2u);
    // A change of the status block sends at once.
    gTrackIndex = 5;
    driver_.Tick();
    EXPECT_EQ(StatusSent().size(), 3u);
    // Checks for leaks: live packets must equal what the three rings hold.
    EXPECT_EQ(LivePacketCount(),
              0 + RingCount(gMessageRing) + RingCount(gCarStateRing) + RingCount(gStatusRing));
}

TEST_F(LinkNodeStatusTest, PeerStatusFillsItsRecord)
{
    driver_.Tick();
    const std::uint64_t ownHash = NodeStatusHash(0);
    ASSERT_NE(ownHash, 0u);
    test::StatusFields peer{.sender = 3, .clock = 500000, .sequence = 5};
    peer.hashes[0] = 0x1234;
    peer.game_mode = kModeTrackSelect;
    peer.track = 2;
    peer.timer_start = 490000;
    peer.timer_duration = 16000;
    peer.start_nanos = 0x1122334455667788ull;
    test::Inject(test::StatusBytes(peer), test::NodeAddress(3));
    bus_.ClearSent();
    driver_.Tick();
    const LinkNode& node = gLinkNodes[3];
    EXPECT_EQ(node.status_count, 1u);
    // The timer is 8000 here even though the peer sent a 16000 ms duration.
    EXPECT_EQ(node.timer, 8000u);
    EXPECT_EQ(node.game_mode, kModeTrackSelect);
    EXPECT_EQ(node.track, 2);
    EXPECT_EQ(node.start_nanos, 0x1122334455667788ull);
    const auto now = static_cast<std::uint32_t>(gGameClockMs.load());
    EXPECT_EQ(node.heard_at, now);
    // The offset is the peer's clock minus ours, wrapped in 32-bit arithmetic.
    EXPECT_EQ(node.clock_offset, static_cast<std::int32_t>(500000u - now));
    // Its view of us (0x1234) differs from our hash: we resend at once, and
    // then it counts as having seen ours.
    EXPECT_EQ(StatusSent().size(), 1u);
    EXPECT_EQ(node.seen_hash, ownHash);
    // Its countdown on our clock: 490000 + 16000 - 500000 = 6000 ms.
    EXPECT_EQ(LinkNodeTimeLeft(3), 6000);
    clock_.AdvanceMs(8000);
    EXPECT_EQ(LinkNodeTimeLeft(3), 0);
}

TEST_F(LinkNodeStatusTest, HashAndTimerEdges)
{
    driver_.Tick();
    test::Inject(test::StatusBytes({.sender = 2, .clock = 1, .sequence = 2}), test::NodeAddress(2));
    driver_.Tick();
    ASSERT_EQ(gLinkNodes[2].timer, 8000u);
    ASSERT_NE(NodeStatusHash(2), 0u);
    // 8000 - 4099 leaves 3901.
    clock_.AdvanceMs(4099);
    driver_.Tick();
    EXPECT_NE(NodeStatusHash(2), 0u); // 3901 left
    // One more millisecond makes 3900, and the hash reads 0 from this boundary on.
    clock_.AdvanceMs(1);
    driver_.Tick();
    EXPECT_EQ(gLinkNodes[2].timer, 3900u);
    EXPECT_EQ(NodeStatusHash(2), 0u);
    // Its hash in our packets is 0 while its timer still runs.
    bus_.ClearSent();
    gTrackIndex = 6;
    driver_.Tick();
    ASSERT_EQ(StatusSent().size(), 1u);
    // At 8 bytes per node, offset +16 is node 2's entry.
    EXPECT_EQ(ReadU32(StatusSent()[0].bytes.data() + kStHashes + 16), 0u);
}

TEST_F(LinkNodeStatusTest, SequenceGapsAndBadSenders)
{
    // Sequence 5 followed by 9 leaves 6, 7 and 8 missing, so lost_count becomes 3.
    for (std::uint32_t sequence : {5u, 9u}) {
        test::Inject(test::StatusBytes({.sender = 1, .sequence = sequence}), test::NodeAddress(1));
    }
    driver_.Tick();
    EXPECT_EQ(gLinkNodes[1].lost_count, 3u);
    // The older sequence 4 arrives late. It clears the loss count and is still counted, giving 3
    // statuses in all.
    test::Inject(test::StatusBytes({.sender = 1, .sequence = 4}), test::NodeAddress(1));
    driver_.Tick();
    EXPECT_EQ(gLinkNodes[1].lost_count, 0u);
    EXPECT_EQ(gLinkNodes[1].status_count, 3u);

    // Sequence 0 is never sent: dropped. Sender 200 and short packets are refused.
    const std::uint32_t queued = RingCount(gStatusRing); // our own echo
    test::Inject(test::StatusBytes({.sender = 1, .sequence = 0}), test::NodeAddress(1));
    test::Inject(test::StatusBytes({.sender = 200, .sequence = 7}), test::NodeAddress(1));
    // A used length of 127 is one byte short of the 128-byte status packet.
    test::Inject(test::StatusBytes({.sender = 1, .sequence = 8}), test::NodeAddress(1), 127);
    EXPECT_EQ(RingCount(gStatusRing), queued);
    driver_.Tick();
    EXPECT_EQ(gLinkNodes[1].status_count, 3u);
    // The car state ring is left out of this check.
    EXPECT_EQ(LivePacketCount(),
              static_cast<std::int64_t>(RingCount(gMessageRing) + RingCount(gStatusRing)));
}

} // namespace
} // namespace cvn
