// Two linked cabinets through track select and car select to the race load.
// The game's state is global, so one process runs one game: node 0 is the
// real game, driven frame by frame through the harness from attract mode;
// node 1 is played through the link test kit's bus, answering what node 0
// sends as a cabinet on the same screens does: its own entry, its track
// choice, its car choice, a report for each agreement round node 0 reports,
// and its group claims.
#include "FrontendHarness.h"

#include "core/GameMode.h"
#include "core/GameTimer.h"
#include "core/SimulationThread.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/SelectAgreement.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace cvn {
namespace {

constexpr std::uint32_t kPeer = 1;
constexpr std::int32_t kPeerNode = static_cast<std::int32_t>(kPeer);
constexpr std::int32_t kPeerGroup = 3;
constexpr std::int32_t kTrack = 0; // the harness's one track
constexpr std::int32_t kPeerCar = 7;
constexpr std::int32_t kBothNodes = 0b11;
constexpr std::int64_t kGroupClaimMs = 250;
// The peer confirms its track this long after it entered track select.
constexpr std::int64_t kPeerTrackChoiceMs = 1500;
constexpr std::int16_t kFullPedal = 4095;
// The peer's car choice: car, slot flags, difficulty, option and laps.
const std::vector<LinkEventItem> kPeerChoice{
    {kKeyCar, kPeerCar}, {5, kSlotCarChosen}, {17, 2}, {21, 1}, {22, 4}};

class LinkedSelectTest : public testing::Test
{
protected:
    LinkedSelectTest()
    {
        harness.InitGame();
        test::FrontendHarness::ReloadFrontendFolder();
        harness.link.AddPeer(kPeer);
        test::FakeControls::SetWheelItem(kTrack, kTrackCount);
    }

    // One frame: the peer answers what node 0 sent so far, the player pumps
    // the pedal in attract (a press starts the game once the link group has
    // settled) and on the select screens, then node 0 runs its frame.
    void Step()
    {
        PeerAnswers();
        const bool pumping = gGameMode == kModeAttract || gGameMode == kModeTrackSelect ||
                             gGameMode == kModeCarSelect;
        pedal_ = pumping && !pedal_;
        test::FakeControls::SetAccelerator(pedal_ ? kFullPedal : 0);
        harness.Frame();
        harness.loads.FinishAll();
        if (modes.empty() || modes.back() != gGameMode) {
            modes.push_back(gGameMode);
        }
    }
    bool StepUntil(std::uint16_t mode, int limit)
    {
        for (int i = 0; i < limit && gGameMode != mode; ++i) {
            Step();
        }
        return gGameMode == mode;
    }

    void PeerSends(std::uint32_t event, const std::vector<LinkEventItem>& items)
    {
        // Between frames: the delivery answers under the mutex, as in a tick.
        SimulationLock lock(*gSimulationMutex);
        harness.link.PeerSendsEvent(kPeer, event, items);
    }

    // The peer's report of an agreement round node 0 reported: it heard
    // node 0 and counts both nodes.
    static std::vector<LinkEventItem> RoundReport(std::int32_t round)
    {
        return {{kKeyNode, kPeerNode}, {2, kTrack}, {5, kBothNodes}, {5, round}, {5, kBothNodes}};
    }

    void PeerAnswers()
    {
        const std::int64_t now = test::FrontendHarness::Now();
        if (now - lastClaim_ >= kGroupClaimMs) {
            lastClaim_ = now;
            PeerSends(kGroupProposal, {{kKeyNode, kPeerNode}, {5, kPeerGroup}, {5, 255}});
        }
        const std::vector<test::SentMessage>& sent = harness.link.Sent();
        for (; seen_ < sent.size(); ++seen_) {
            const test::SentMessage& message = sent[seen_];
            if (message.Id() == kEventId || message.Id() == kAgreementId) {
                Answer(message.Event(), message.Items());
            }
        }
        if (peerJoined_ >= 0 && !peerChoseTrack_ && now - peerJoined_ >= kPeerTrackChoiceMs) {
            peerChoseTrack_ = true;
            PeerSends(kTrackChoice, {{kKeyNode, kPeerNode},
                                     {2, kTrack},
                                     {5, kSlotJoined | kSlotInTrackSelect},
                                     {15, GetTimerRemaining()}});
        }
    }

    // The peer's answer to one event node 0 sent.
    void Answer(std::uint32_t event, const std::vector<LinkEventItem>& items)
    {
        switch (event) {
        case kTrackSelectJoin:
            // Both cabinets came to track select together: the peer's entry.
            if (peerJoined_ < 0) {
                peerJoined_ = test::FrontendHarness::Now();
                PeerSends(kTrackSelectJoin,
                          {{kKeyNode, kPeerNode}, {2, kTrack}, {5, kSlotInTrackSelect}, {5, 0}});
            }
            break;
        case kCarSelectSync: {
            std::vector<LinkEventItem> report = RoundReport(items[3].value);
            report.push_back({5, kPeerGroup});
            PeerSends(kCarSelectSync, report);
            break;
        }
        case kCarChoice:
            if (!peerChoseCar_) {
                peerChoseCar_ = true;
                std::vector<LinkEventItem> choice{{kKeyNode, kPeerNode}};
                choice.insert(choice.end(), kPeerChoice.begin(), kPeerChoice.end());
                PeerSends(kCarChoice, choice);
            }
            break;
        case kCarSelectState: {
            std::vector<LinkEventItem> report = RoundReport(items[3].value);
            report.insert(report.end(), kPeerChoice.begin(), kPeerChoice.end());
            PeerSends(kCarSelectState, report);
            break;
        }
        default:
            break;
        }
    }

    test::FrontendHarness harness;
    std::vector<std::uint16_t> modes;

private:
    std::size_t seen_ = 0;
    std::int64_t lastClaim_ = -kGroupClaimMs;
    std::int64_t peerJoined_ = -1;
    bool peerChoseTrack_ = false;
    bool peerChoseCar_ = false;
    bool pedal_ = false;
};

TEST_F(LinkedSelectTest, TwoNodesReachTheRaceLoadTogether)
{
    ASSERT_EQ(gLocalSlot, 0u);
    ASSERT_TRUE(StepUntil(kModeRaceLoad, 4000)) << "stopped in GameMode " << gGameMode;
    EXPECT_EQ(modes, (std::vector<std::uint16_t>{kModeAttract, kModeTrackSelect, kModeCarSelect,
                                                 kModeRaceLoad}));

    // Both agreed on the two nodes, the track and each other's choices.
    EXPECT_EQ(gLinkNodeMask, static_cast<std::uint32_t>(kBothNodes));
    EXPECT_EQ(gTrackSyncState, kSyncAgreed);
    EXPECT_EQ(gCarSyncState, kSyncAgreed);
    EXPECT_EQ(gSoloRace, 0);
    EXPECT_EQ(gTrackIndex, kTrack);
    EXPECT_EQ(gRaceSlot[kPeer].track, kTrack);
    EXPECT_EQ(gRaceSlot[kPeer].car_choice, kPeerCar);
    EXPECT_EQ(gSyncGroup[kPeer], kPeerGroup);
    EXPECT_EQ(gRaceSettingsApplied, 1);
    EXPECT_EQ(gCarSelectHead, nullptr) << "the car select screen is gone";
    EXPECT_TRUE(IsLogoShown()) << "the race's loading screen is up";

    // Node 0 is the master: the settings it broadcast take the peer into the
    // same race (its node drives a human slot of the race session).
    const std::vector<test::SentMessage> settings = harness.link.SentEvents(kRaceSettings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].Session(), 0) << "broadcast";
    const std::vector<LinkEventItem> items = settings[0].Items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[1].value, kTrack);
    // A human slot's nibble is 8 + its node; the rest are computer cars.
    constexpr std::uint32_t kHumanNodeBit = 8;
    const auto slotNodes = static_cast<std::uint32_t>(items[4].value);
    std::vector<std::uint32_t> humans;
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t nibble = (slotNodes >> (4 * k)) & 0xFu;
        if (nibble >= kHumanNodeBit) {
            humans.push_back(nibble - kHumanNodeBit);
        }
    }
    EXPECT_EQ(humans, (std::vector<std::uint32_t>{0, kPeer})) << std::hex << slotNodes;
    EXPECT_EQ(gRaceSlot[kPeer].node, kHumanNodeBit + kPeer);
}

} // namespace
} // namespace cvn
