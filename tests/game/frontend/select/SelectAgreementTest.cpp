/*
 * Tests the agreement rounds that linked cabinets run in track and car select to settle which
 * nodes race together. The fixture starts the link as node 0 and puts the game in track select on
 * track 2 with link group 4. Report injects a peer's link event as if it came from that node's
 * address. Each test either lets the driver run frames whose hook calls the sync step, or injects
 * reports, has ProcessLinkMessages take them in and calls the sync step once. It then checks the
 * node and alive masks, the round counter, the slot records and the sync state.
 */
#include "FrontendHarness.h"
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

class SelectAgreementTest : public test::RaceTest
{
protected:
    SelectAgreementTest()
    {
        test::StartLink(0);
        test::FrontendHarness::UseFrontendFolder(sandbox_);
        SetGameMode(kModeTrackSelect);
        gTrackIndex = 2;
        gLinkGroup = 4;
    }

    // A report of node n of this cabinet's current round.
    void Report(std::uint32_t n, std::uint32_t event, std::int32_t heard, std::int32_t mask,
                std::int32_t round = -1)
    {
        // A negative round means the local slot's current round; ALaterRoundStartsOursAtOnce
        // passes 3 to report from ahead of it.
        const std::int32_t r = round >= 0 ? round : gSyncRound[gLocalSlot];
        std::vector<LinkEventItem> items = {
            {1, static_cast<std::int32_t>(n)}, {2, gTrackIndex}, {5, heard}, {5, r}, {5, mask}};
        if (event == 262) {
            items.push_back({5, 4});
        } else {
            // Every event but 262 gets these extra items, whose values include the 3 the dissenter
            // test later expects as node 1's car choice and laps.
            items.insert(items.end(), {{4, 3}, {5, 0}, {17, 1}, {21, 0}, {22, 3}});
        }
        // The event is tagged with node n and injected from that node's address, so it is taken in
        // as that peer's own report.
        test::Inject(test::EventBytes(event, items, n), test::NodeAddress(n));
    }

    test::RaceClock clock_;
    test::LinkBus bus_;
    test::LinkDriver driver_{clock_, &bus_, 33};
};

TEST_F(SelectAgreementTest, OneNodeAgreesOnItsSecondReport)
{
    gLinkNodeMask = 1;
    gTrackSyncState = kSyncWaiting;
    driver_.SetFrameHook([] {
        // Only the sync step moves the state, so the hook keeps calling it while waiting and while
        // exchanging, and stops once agreement is reached.
        if (gTrackSyncState >= kSyncExchanging && gTrackSyncState != kSyncAgreed) {
            SyncCarSelectChoices();
        }
        if (gTrackSyncState == kSyncWaiting) {
            SyncCarSelectChoices();
        }
    });
    driver_.Run(150);
    const auto first = bus_.SentEvents(kCarSelectSync);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Items()[2].value, 0); // heard nobody yet
    EXPECT_EQ(gTrackSyncState, kSyncExchanging);
    driver_.Run(300);
    EXPECT_EQ(gTrackSyncState, kSyncAgreed);
    const auto sent = bus_.SentEvents(kCarSelectSync);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Items()[2].value, 1);
    EXPECT_EQ(gGameMode, kModeCarSelect);
    EXPECT_NE(gCarSelectHead, nullptr);
    EXPECT_EQ(gLinkNodeMask, 1u);
}

TEST_F(SelectAgreementTest, VoteElectsTheCommonestHeardMask)
{
    gLinkNodeMask = 0b111;
    gLinkAliveMask = 0b111;
    gTrackSyncState = kSyncExchanging;
    // Nodes 0 and 1 heard 0b0011 and node 2 heard 0b0111, so 0b0011 has two votes to one and wins,
    // which drops node 2.
    Report(0, 262, 0b0011, 0b111);
    Report(1, 262, 0b0011, 0b111);
    Report(2, 262, 0b0111, 0b111);
    static_cast<void>(ProcessLinkMessages(false));
    ASSERT_NE(gSyncTime[2], 0);
    gSyncWaitStart = 1; // the round has waited long enough
    SyncCarSelectChoices();
    EXPECT_EQ(gLinkNodeMask, 0b011u);
    EXPECT_EQ(gLinkAliveMask, 0b011u); // node 2 dropped
    EXPECT_EQ(gSyncRound[0], 1);
    EXPECT_EQ(gRaceSlot[1].flags & kSlotJoined, kSlotJoined);
    EXPECT_EQ(gRaceSlot[1].track, 2);
    EXPECT_EQ(gSyncTime[0], 0);
    EXPECT_EQ(gTrackSyncState, kSyncExchanging);

    // Equal counts: the mask with more nodes, then the lower node.
    gLinkNodeMask = 0b1111;
    gLinkAliveMask = 0b1111;
    Report(1, 262, 0b0011, 0b1111);
    // These reports default to round 1, which the first vote just started; with one vote each,
    // 0b1011 wins on its three nodes against two for 0b0011 and 0b0101.
    Report(2, 262, 0b1011, 0b1111);
    Report(3, 262, 0b0101, 0b1111);
    static_cast<void>(ProcessLinkMessages(false));
    gSyncWaitStart = 1;
    SyncCarSelectChoices();
    EXPECT_EQ(gLinkNodeMask, 0b1011u);
}

TEST_F(SelectAgreementTest, CarSelectDropsADissenterAfterTwoSeconds)
{
    SetGameMode(kModeCarSelect);
    gLinkNodeMask = 0b111;
    gLinkAliveMask = 0b111;
    gCarSyncState = kSyncExchanging;
    driver_.SetFrameHook([this] {
        if (gCarSyncState == kSyncExchanging) {
            SyncCarSelectState();
        }
        // Node 1 agrees; node 2 keeps reporting another mask.
        Report(1, 263, 0b111, 0b111);
        Report(2, 263, 0b101, 0b101);
    });
    // 1900 ms is still short of the two seconds node 2 may keep dissenting, so all three nodes
    // stay.
    driver_.Run(1900);
    EXPECT_EQ(gLinkNodeMask, 0b111u);
    driver_.Run(300);
    EXPECT_EQ(gLinkNodeMask, 0b011u);
    EXPECT_EQ(gLinkAliveMask & 0b100, 0u);
    EXPECT_EQ(gRaceSlot[1].car_choice, 3);
    EXPECT_EQ(gRaceSlot[1].laps, 3);
}

TEST_F(SelectAgreementTest, ALaterRoundStartsOursAtOnce)
{
    gLinkNodeMask = 0b11;
    gTrackSyncState = kSyncExchanging;
    Report(1, 262, 0b11, 0b11, 3);
    static_cast<void>(ProcessLinkMessages(false));
    EXPECT_EQ(gSyncBehind, 1);
    // Being behind makes the sync step start the next local round at once and clear the flag,
    // rather than wait out the round.
    SyncCarSelectChoices();
    EXPECT_EQ(gSyncRound[0], 1);
    EXPECT_EQ(gSyncBehind, 0);
    EXPECT_NE(gSyncWaitStart, 0);
}

} // namespace
} // namespace cvn
