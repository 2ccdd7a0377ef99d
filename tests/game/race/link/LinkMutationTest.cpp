// Fault injection: mutated link messages of every id and event, offered as
// any node, each followed by the drains and a status update. Under the
// sanitizers nothing may be reported, every packet must be freed, and the
// node records must stay in range. Every run uses the same seed, so a failure
// replays; CVN_LINK_SEED runs another.
#include "LinkTestKit.h"
#include "RaceTestSupport.h"

#include "core/GameShared.h"
#include "core/LittleEndian.h"
#include "game/race/TrackLoad.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>

namespace cvn {
namespace {

using test::Bytes;

// Each of the 100000 iterations injects one message, runs both drains and a status update, then
// checks the packet count and record ranges before going on.
constexpr int kMessages = 100000;
constexpr std::uint32_t kDefaultSeed = 20261215;

// CVN_LINK_SEED is parsed with std::stoul, so a value that is not a number makes stoul throw and
// the test errors out. Where unsigned long is wider than 32 bits, the cast keeps only the low 32
// bits of a larger value.
std::uint32_t SeedFromEnvironment()
{
    if (const char* text = std::getenv("CVN_LINK_SEED")) {
        return static_cast<std::uint32_t>(std::stoul(text));
    }
    return kDefaultSeed;
}

// One std::mt19937 makes every choice here: templates, damages, used lengths, addresses and game
// state. For a given seed the whole run is fixed, and one extra or missing draw shifts every later
// message.
class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // Returns a value in [0, n), so Below(8) gives 0..7. n must not be zero.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

    // A well-formed message of a random kind from a random node.
    Bytes Template()
    {
        // The node (0..7) is written into the message. The injecting address is drawn separately
        // in the test loop, so the two often disagree.
        const auto node = Below(8);
        // Gives a draw in [0, limit) as a signed event item value; v(7) is 0..6.
        const auto v = [this](std::uint32_t limit) {
            return static_cast<std::int32_t>(Below(limit));
        };
        const auto n = static_cast<std::int32_t>(node);
        // Cases 0..16 build known kinds, and a draw of 17 goes to the default.
        switch (Below(18)) {
        case 0:
            return test::CarStateBytes({.slot = static_cast<std::uint16_t>(Below(9))}, node);
        case 1:
            return test::AckBytes(Below(2) == 0 ? gLocalSlot : Below(8), node, node << 4);
        case 2:
            return test::ObjectHitBytes(static_cast<std::uint16_t>(random_()), Below(9), node);
        // Sequence is drawn from 0..19, so sequence 0 is produced too.
        case 3: {
            test::StatusFields s{.sender = static_cast<std::uint8_t>(node),
                                 .clock = static_cast<std::uint32_t>(random_()),
                                 .sequence = Below(20)};
            s.game_mode = static_cast<std::uint16_t>(Below(11));
            return test::StatusBytes(s);
        }
        case 4:
            // Items are {key, value} pairs, and key 1 always carries the sending node n. Draws
            // inside a braced list run left to right, so these values come out in a fixed order.
            return test::EventBytes(kTrackSelectJoin, {{1, n}, {2, v(7)}, {5, v(256)}, {5, v(2)}},
                                    node);
        case 5:
            return test::EventBytes(kTrackSelectReply, {{1, n}, {2, v(7)}, {5, v(256)}, {5, v(2)}},
                                    node);
        case 6:
            return test::EventBytes(kTrackChoice, {{1, n}, {2, v(7)}, {5, v(256)}, {15, v(20000)}},
                                    node);
        case 7:
            return test::EventBytes(
                kCarChoice, {{1, n}, {4, v(12)}, {5, v(256)}, {17, v(8)}, {21, v(4)}, {22, v(100)}},
                node);
        case 8:
            return test::EventBytes(kRaceCountdownStatus, {{1, n}, {2, v(7)}, {6, v(21)}}, node);
        case 9:
            return test::EventBytes(kTimerReply, {{1, n}, {15, v(20000)}}, node);
        case 10:
            return test::EventBytes(
                kCarSelectSync,
                {{1, n}, {2, v(7)}, {5, v(256)}, {5, v(3)}, {5, v(256)}, {5, v(17)}}, node);
        case 11:
            return test::EventBytes(kCarSelectState,
                                    {{1, n},
                                     {2, v(7)},
                                     {5, v(256)},
                                     {5, v(3)},
                                     {5, v(256)},
                                     {4, v(12)},
                                     {5, v(256)},
                                     {17, v(8)},
                                     {21, v(4)},
                                     {22, v(100)}},
                                    node);
        case 12:
            return test::EventBytes(kCarFinishedEvent,
                                    {{1, n}, {16, v(8)}, {8, v(100000)}, {11, v(2)}}, node);
        case 13:
            return test::EventBytes(kHeartbeat, {{1, n}, {20, v(6)}, {11, 1000}}, node);
        case 14:
            return test::EventBytes(kViewChange, {{1, n}, {2, v(7)}, {11, v(2)}}, node);
        case 15:
            // v(17) is drawn first. Only when it is 16 does the first value become 255; otherwise
            // a second draw v(16) gives 0..15.
            return test::EventBytes(kGroupProposal,
                                    {{1, n}, {5, v(17) == 16 ? 255 : v(16)}, {5, 255}}, node);
        case 16:
            return test::EventBytes(kRaceSettings,
                                    {{1, n},
                                     {2, v(7)},
                                     {6, 3},
                                     {5, v(256)},
                                     {13, static_cast<std::int32_t>(random_())},
                                     {14, static_cast<std::int32_t>(random_())}},
                                    node);
        default:
            // Uses an arbitrary event id 0..299, known or not, with a single key-22 item.
            return test::EventBytes(static_cast<std::uint32_t>(v(300)), {{1, n}, {22, 1}}, node);
        }
    }

    // One to three damages of the kinds a bad or hostile sender makes.
    void Mutate(Bytes& bytes, int& used)
    {
        // Below(4) gives 0..3, so a message picked for damage can still pass through unchanged.
        const std::uint32_t damages = Below(4);
        for (std::uint32_t d = 0; d < damages; ++d) {
            switch (Below(10)) {
            case 0:
                // The index is drawn from the current size. Templates are non-empty and the resize
                // below leaves at least 1 byte, so n is never zero here.
                bytes[Below(static_cast<std::uint32_t>(bytes.size()))] =
                    static_cast<std::uint8_t>(random_());
                break;
            case 1:
                // Writes a length of 0..299 that need not match the real byte count.
                if (bytes.size() >= 4) {
                    WriteU16(bytes.data() + kMsgLength, static_cast<std::uint16_t>(Below(300)));
                }
                break;
            case 2:
                // A third of the time the event count becomes any 32-bit value; otherwise it
                // becomes 0..19.
                if (bytes.size() >= kEvCount + 4) {
                    WriteU32(bytes.data() + kEvCount, Below(3) == 0 ? random_() : Below(20));
                }
                break;
            case 3: // a node or slot field
                // Overwrites the first item's value word (kEvItems + 4) and the 16-bit node field
                // with 0..15.
                if (bytes.size() >= kEvItems + 8) {
                    WriteU32(bytes.data() + kEvItems + 4, Below(3) == 0 ? random_() : Below(16));
                    WriteU16(bytes.data() + kEvNode, static_cast<std::uint16_t>(Below(16)));
                }
                break;
            case 4: // a key
                if (bytes.size() > kEvItems) {
                    // Counts whole 8-byte items past kEvItems. With 20 bytes there, items is 2,
                    // and the trailing 4 bytes are never chosen.
                    const std::uint32_t items =
                        (static_cast<std::uint32_t>(bytes.size()) - kEvItems) / 8;
                    if (items > 0) {
                        WriteU32(bytes.data() + kEvItems + 8 * Below(items), Below(26));
                    }
                }
                break;
            case 5: // a NaN or huge float anywhere past the header
                if (bytes.size() >= 24) {
                    // Picks a 4-byte-aligned word from offset 16 up to the last whole word. With
                    // 24 bytes, Below(2) gives offset 16 or 20, and both fit the 4-byte write.
                    const std::uint32_t at =
                        16 + 4 * Below((static_cast<std::uint32_t>(bytes.size()) - 16) / 4);
                    WriteF32(bytes.data() + at,
                             Below(2) == 0 ? std::numeric_limits<float>::quiet_NaN() : 3.0e38f);
                }
                break;
            case 6: {
                if (bytes.size() < kLinkHeaderSize) {
                    break;
                }
                // -1 is written as the 32-bit word 0xFFFFFFFF.
                static constexpr std::int32_t kSessions[] = {0, 100, 103, 105, 115, 116, 203, -1};
                WriteU32(bytes.data() + kMsgSession,
                         static_cast<std::uint32_t>(kSessions[Below(8)]));
                break;
            }
            case 7:
                // Sets the used length to 0..261, independent of the byte count. The test loop
                // leaves it at -1 when this damage is not drawn.
                used = static_cast<int>(Below(262));
                break;
            case 8:
                if (bytes.size() < kLinkHeaderSize) {
                    break;
                }
                // A third of the time the sender is any 32-bit value; otherwise it is 0..15
                // shifted left by 4 (0, 16, ..., 240).
                WriteU32(bytes.data() + kMsgSender, Below(3) == 0 ? random_() : Below(16) << 4);
                break;
            default:
                // Cuts or extends the message to 1..250 bytes. Later damages in the same round see
                // the new size, which is why the cases above check the size first.
                bytes.resize(Below(250) + 1);
                break;
            }
        }
    }

    // Game state the handlers branch on.
    void Shake()
    {
        // Game modes 0..9 and the other flags are drawn together. The test calls this every 500
        // messages, so handlers meet 200 different states.
        SetGameMode(static_cast<GameMode>(Below(10)));
        gTrackIndex = static_cast<std::int16_t>(Below(7));
        gRaceStartPhase = static_cast<std::uint8_t>(Below(4));
        gRaceSettingsApplied = static_cast<std::uint8_t>(Below(2));
        gTrackSyncState = static_cast<std::uint8_t>(Below(4));
        gCarSyncState = static_cast<std::uint8_t>(Below(4));
        gRaceSettingsSeen = static_cast<std::uint8_t>(Below(2));
        // Any 8-bit node mask, 0..255.
        gLinkNodeMask = Below(256);
        gSoloRace = static_cast<std::uint8_t>(Below(2));
        gTrackMirrored = static_cast<std::uint8_t>(Below(2));
    }

private:
    std::mt19937 random_;
};

// Packets still held in the three receive rings. Any live packet beyond the baseline must be one
// of these, or it has leaked.
std::int64_t Queued()
{
    return RingCount(gMessageRing) + RingCount(gCarStateRing) + RingCount(gStatusRing);
}

TEST(LinkMutation, HundredThousandMutatedMessages)
{
    test::ResetRaceModules();
    test::RaceClock clock;
    test::StartLink(2);
    const std::uint32_t seed = SeedFromEnvironment();
    std::cout << "link mutation seed " << seed << " (CVN_LINK_SEED sets it)\n";
    RecordProperty("seed", std::to_string(seed));
    Mutator mutator(seed);
    // The first drain runs before the baseline is taken. start counts live packets that sit
    // outside the rings at that point.
    static_cast<void>(ProcessLinkMessages(false));
    const std::int64_t start = LivePacketCount() - Queued();

    for (int i = 0; i < kMessages; ++i) {
        // Shake runs at i = 0, 500, 1000 and so on.
        if (i % 500 == 0) {
            mutator.Shake();
        }
        Bytes bytes = mutator.Template();
        int used = -1;
        // One message in eight goes in with no damage at all.
        if (mutator.Below(8) != 0) {
            mutator.Mutate(bytes, used);
        }
        test::Inject(bytes, test::NodeAddress(mutator.Below(8)), used);
        static_cast<void>(ProcessLinkMessages(false));
        static_cast<void>(ProcessLinkMessages(true));
        // Moves the clock 0..7 ms, so the status update sees its timers advance between messages.
        clock.AdvanceMs(mutator.Below(8));
        UpdateLinkStatus();
        // Checks that nothing has leaked: every packet created since the baseline must still be
        // queued in a ring.
        ASSERT_EQ(LivePacketCount() - start, Queued()) << "message " << i << ", seed " << seed;
        ASSERT_LE(gLinkAliveMask, 0xFFu) << "message " << i << ", seed " << seed;
        for (const RaceSlot& slot : gRaceSlot) {
            ASSERT_LE(slot.link_state, 4u) << "message " << i << ", seed " << seed;
        }
    }
    // Final drains and status update. The resets after them must free every packet, leaving a live
    // count of 0.
    static_cast<void>(ProcessLinkMessages(false));
    static_cast<void>(ProcessLinkMessages(true));
    UpdateLinkStatus();
    EXPECT_EQ(LivePacketCount() - start, Queued());
    ResetLinkMessages();
    ResetLinkStatus();
    EXPECT_EQ(LivePacketCount(), 0) << "seed " << seed;
}

} // namespace
} // namespace cvn
