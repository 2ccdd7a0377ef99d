// A whole linked session over the bus: the real node and one scripted peer
// go from track select through car select to the race settings.
#include "FrontendHarness.h"
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The track both nodes choose; every scripted peer event carries it as its type-2 item.
constexpr std::int32_t kTrack = 2;
// The group the scripted peer keeps claiming. Start requires the real node to settle in another
// group, and the race session under a peer master is this group plus 100.
constexpr std::int32_t kPeerGroup = 3;

// Drives the real link code frame by frame through a LinkDriver over a LinkBus with one scripted
// peer. Frame is installed as the driver's frame hook, so the peer answers inside every driven
// frame.
class LinkSessionTest : public test::RaceTest
{
protected:
    // Sets up the link before the bus learns of the peer and the hook is installed. The 2000 ms
    // run lets the competing group claims settle before any test step looks at the groups.
    void Start(std::uint8_t local, std::uint32_t peer)
    {
        local_ = local;
        peer_ = peer;
        test::StartLink(local);
        test::FrontendHarness::UseFrontendFolder(sandbox_);
        bus_.AddPeer(peer);
        gTrackIndex = kTrack;
        driver_.SetFrameHook([this] { Frame(); });
        // The groups settle first: the peer keeps claiming its own.
        driver_.Run(2000);
        ASSERT_NE(gLinkGroup, kNoLinkGroup);
        ASSERT_NE(gLinkGroup, static_cast<std::uint32_t>(kPeerGroup));
    }

    std::int32_t Peer() const { return static_cast<std::int32_t>(peer_); }
    std::int32_t Local() const { return local_; }
    // A bit for each node. For example, local 0 and peer 1 give 0b11 = 3. This is compared with
    // gLinkNodeMask once both nodes have joined.
    std::int32_t Both() const { return static_cast<std::int32_t>((1u << peer_) | (1u << local_)); }

    // What the peer does every frame: its group claim every 250 ms and, while
    // an agreement runs, its report of the current round.
    void Frame()
    {
        const std::int64_t now = gGameClockMs.load();
        // lastClaim_ starts at 0, so the first claim goes out on the first frame whose clock reads
        // 250 ms or more, and later claims follow at least 250 ms apart.
        if (now - lastClaim_ >= 250) {
            lastClaim_ = now;
            bus_.PeerSendsEvent(peer_, kGroupProposal, {{1, Peer()}, {5, kPeerGroup}, {5, 255}});
        }
        // The track agreement is answered while it waits or exchanges, the car agreement only
        // while it exchanges. If both hold, the track branch wins.
        const bool track = gTrackSyncState == kSyncWaiting || gTrackSyncState == kSyncExchanging;
        const bool car = gCarSyncState == kSyncExchanging;
        if (track || car) {
            std::vector<LinkEventItem> items = {
                {1, Peer()}, {2, kTrack}, {5, Both()}, {5, gSyncRound[gLocalSlot]}, {5, Both()}};
            if (track) {
                // The track report also names the peer's group, which is where gSyncGroup[peer_]
                // gets kPeerGroup.
                items.push_back({5, kPeerGroup});
                bus_.PeerSendsEvent(peer_, kCarSelectSync, items);
                // The sync step runs right after the peer's event, so the report is taken in the
                // same frame it is sent.
                SyncCarSelectChoices();
            } else {
                // These items repeat the car, flags and other values the peer sent with its
                // kCarChoice, so the exchanged state agrees with the choice.
                items.insert(items.end(), {{4, 7}, {5, 0x20}, {17, 2}, {21, 1}, {22, 4}});
                bus_.PeerSendsEvent(peer_, kCarSelectState, items);
                SyncCarSelectState();
            }
        }
    }

    void RunUntilCarSelectAgreed()
    {
        // Track select: join and reply, then both choose track 2.
        SetGameMode(kModeTrackSelect);
        // The local choice offers 12000 ms and the peer's offers 9000. The check further down
        // expects the remaining time to end at or below the smaller offer.
        SetTimer(16000);
        SendLinkEvent(kTrackSelectJoin,
                      std::vector<LinkEventItem>{{1, Local()}, {2, kTrack}, {5, 0x40}, {5, 0}});
        bus_.PeerSendsEvent(peer_, kTrackSelectReply,
                            {{1, Peer()}, {2, kTrack}, {5, 0x40}, {5, 0}});
        driver_.Run(100);
        // The peer's reply alone must mark its slot as joined.
        EXPECT_EQ(gRaceSlot[peer_].flags & kSlotJoined, kSlotJoined);
        gRaceSlot[local_].track = kTrack;
        SendLinkEvent(kTrackChoice, std::vector<LinkEventItem>{
                                        {1, Local()}, {2, kTrack}, {5, 0xC0}, {15, 12000}});
        bus_.PeerSendsEvent(peer_, kTrackChoice, {{1, Peer()}, {2, kTrack}, {5, 0xC0}, {15, 9000}});
        driver_.Run(100);
        ASSERT_EQ(gLinkNodeMask, static_cast<std::uint32_t>(Both()));
        EXPECT_EQ(gTrackGroupDone, 1);
        EXPECT_LE(GetTimerRemaining(), 9000);

        // The track-select agreement enters car select.
        gTrackSyncState = kSyncWaiting;
        driver_.Run(1000);
        ASSERT_EQ(gTrackSyncState, kSyncAgreed);
        ASSERT_EQ(gGameMode, kModeCarSelect);
        EXPECT_NE(gCarSelectHead, nullptr);
        EXPECT_EQ(gSyncGroup[peer_], kPeerGroup);
        EXPECT_EQ(gSyncGroup[local_], static_cast<std::int32_t>(gLinkGroup));

        // Car select: both choose, then agree.
        SetGameMode(kModeCarSelect);
        // Matches the car the local kCarChoice event sends as its type-4 item.
        gChosenCar = 5;
        SendLinkEvent(kCarChoice, std::vector<LinkEventItem>{
                                      {1, Local()}, {4, 5}, {5, 0x20}, {17, 3}, {21, 1}, {22, 4}});
        bus_.PeerSendsEvent(peer_, kCarChoice,
                            {{1, Peer()}, {4, 7}, {5, 0x20}, {17, 2}, {21, 1}, {22, 4}});
        driver_.Run(100);
        EXPECT_EQ(gRaceSlot[peer_].car_choice, 7);
        EXPECT_NE(gReadySince, 0u);
        // Starts the car agreement; Frame keeps answering it until the state reaches kSyncAgreed.
        gCarSyncState = kSyncExchanging;
        driver_.Run(1000);
        ASSERT_EQ(gCarSyncState, kSyncAgreed);
        EXPECT_EQ(gLinkNodeMask, static_cast<std::uint32_t>(Both()));
    }

    std::uint8_t local_ = 0;
    std::uint32_t peer_ = 1;
    // Game-clock time in ms of the peer's last group claim.
    std::int64_t lastClaim_ = 0;
    test::RaceClock clock_;
    test::LinkBus bus_;
    // Declared after clock_ and bus_ because it is built from them, and members are initialised in
    // declaration order.
    test::LinkDriver driver_{clock_, &bus_, 33};
};

// Local node 0 with peer 1: the real node sends the race settings itself.
TEST_F(LinkSessionTest, MasterNodeWithOnePeer)
{
    Start(0, 1);
    RunUntilCarSelectAgreed();
    const std::uint32_t group = static_cast<std::uint32_t>(gSyncGroup[0]);

    BeginLinkRace();
    driver_.Run(100);
    ASSERT_EQ(gRaceSettingsApplied, 1);
    const auto settings = bus_.SentEvents(kRaceSettings);
    ASSERT_FALSE(settings.empty());
    // The settings go out with session 0, before the node switches to the race session checked
    // below.
    EXPECT_EQ(settings.back().Session(), 0);
    const auto items = settings.back().Items();
    // Items 4 and 5 carry the two packed words. Slot k sits in bits 4k to 4k+3, so slot 2 is (word
    // >> 8) & 0xF, and the loop checks that each slot took its own nibble.
    EXPECT_EQ(static_cast<std::uint32_t>(items[4].value), gSlotNodeWord);
    EXPECT_EQ(static_cast<std::uint32_t>(items[5].value), gDroneNumberWord);
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(gRaceSlot[k].node, (gSlotNodeWord >> (4 * k)) & 0xF) << k;
        EXPECT_EQ(gRaceSlot[k].drone_number, (gDroneNumberWord >> (4 * k)) & 0xF) << k;
    }
    EXPECT_EQ(gLinkSession, static_cast<std::int32_t>(group + 100));
    EXPECT_EQ(gLinkDestination, test::NodeAddress(group));

    // Messages of another race session are rejected, of ours taken.
    const std::uint32_t other = group == 0 ? 1 : group - 1;
    const LinkCounters before = GetLinkCounters();
    bus_.SetPeerSession(1, static_cast<std::int32_t>(other + 100));
    bus_.PeerSendsEvent(1, kHeartbeat, {{1, 1}, {20, 4}, {11, 1000}});
    // A heartbeat from another race session is counted as rejected and never queued; the same
    // heartbeat with our session is queued.
    EXPECT_EQ(GetLinkCounters().rejected, before.rejected + 1);
    EXPECT_EQ(GetLinkCounters().queued, before.queued);
    bus_.SetPeerSession(1, static_cast<std::int32_t>(group + 100));
    bus_.PeerSendsEvent(1, kHeartbeat, {{1, 1}, {20, 4}, {11, 1000}});
    EXPECT_EQ(GetLinkCounters().queued, before.queued + 1);
    driver_.Run(100);
}

// Local node 1 under peer 0, which the test expects to be the master that sends the settings.
TEST_F(LinkSessionTest, NodeUnderAPeerMaster)
{
    Start(1, 0);
    RunUntilCarSelectAgreed();
    BeginLinkRace();
    EXPECT_EQ(LinkMasterNode(), 0);
    driver_.Run(100);
    EXPECT_TRUE(bus_.SentEvents(kRaceSettings).empty()); // only the master broadcasts
    EXPECT_EQ(gRaceSettingsApplied, 0);

    // The master's settings: computer cars round the two humans.
    const std::uint32_t nodes = 0x01010198u;
    const std::uint32_t numbers = 0x76543210u;
    bus_.PeerSendsEvent(0, kRaceSettings,
                        {{1, 0},
                         {2, kTrack},
                         {6, 3},
                         {5, 0x92},
                         {13, static_cast<std::int32_t>(nodes)},
                         {14, static_cast<std::int32_t>(numbers)}});
    driver_.Run(50);
    ASSERT_EQ(gRaceSettingsApplied, 1);
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(gRaceSlot[k].node, (nodes >> (4 * k)) & 0xF) << k;
        EXPECT_EQ(gRaceSlot[k].drone_number, (numbers >> (4 * k)) & 0xF) << k;
    }
    // Slots this node simulates take the race's flags.
    EXPECT_EQ(gRaceSlot[2].flags, 0x92);
    // The session follows the master's group, kPeerGroup, not the local node's group.
    EXPECT_EQ(gLinkSession, kPeerGroup + 100);
    EXPECT_EQ(gLinkDestination, test::NodeAddress(kPeerGroup));
}

TEST_F(LinkSessionTest, SilentPeerDroppedInTrackSelect)
{
    Start(0, 1);
    SetGameMode(kModeTrackSelect);
    // A heartbeat sets bit 1, the peer's bit, in the alive mask.
    bus_.PeerSendsEvent(1, kHeartbeat, {{1, 1}, {20, 2}, {11, 1000}});
    driver_.Frame();
    ASSERT_NE(gLinkAliveMask & 0b10, 0u);
    // The peer falls silent: no claims, no acknowledgements (those it owed
    // arrive with the next frame).
    bus_.SetPeerAcks(1, false);
    // Clearing the hook stops the peer's group claims; the single frame after it delivers the
    // acknowledgements still owed.
    driver_.SetFrameHook({});
    driver_.Frame();
    // The time the peer was last heard, the base for the timeout checked below.
    const std::uint32_t heard = gRaceSlot[1].heard_at;
    driver_.Run(19000);
    // Sets the clock to exactly 20000 ms after heard_at. The peer is still alive at that point and
    // dropped 1 ms later, so only a silence longer than 20000 ms removes it.
    clock_.AdvanceMs(static_cast<std::int64_t>(heard) + 20000 - gGameClockMs.load());
    SendLinkHeartbeat(true);
    EXPECT_NE(gLinkAliveMask & 0b10, 0u);
    clock_.AdvanceMs(1);
    SendLinkHeartbeat(true);
    EXPECT_EQ(gLinkAliveMask & 0b10, 0u);
    EXPECT_EQ(gRaceSlot[1].link_state, 0u);
}

} // namespace
} // namespace cvn
