// Link messages, offered through the packet driver's receive seam exactly as
// the driver would (offer, copy, deliver) and then drained as the game does,
// with the node status updated between messages. The input (fuzz/FuzzInputs.h)
// sets the local node and the game state the handlers branch on, then holds
// the messages with their sender and reported size. The link layer throws
// nothing; afterwards every packet must be freed and the node records in range.

#include "FuzzInputs.h"
#include "FuzzSupport.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "game/race/TrackLoad.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/link/LinkTransport.h"
#include "game/race/records/RaceState.h"
#include "support/FakeThreadClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The local node (byte 0 modulo 8) and every sender (bits 0..2) both fall in 0..7.
constexpr std::uint8_t kNodes = 8;
// Byte 1 is taken modulo this, so the game mode is 0..10.
constexpr std::uint16_t kGameModes = 11;
// The largest link state CheckRecords accepts: a slot with 0..4 passes.
constexpr std::uint32_t kLinkStates = 4;

// The clock the game reads once Prepare installs it; ResetGameState and the message loop move it
// by hand, in nanoseconds.
cvn::test::FakeThreadClock gClock;

void Fail(const char* what)
{
    std::fprintf(stderr, "link: %s\n", what);
    std::abort();
}

void ResetLink()
{
    using namespace cvn;
    ResetLinkMessages();
    ResetLinkStatus();
    ResetLinkEvents();
    ResetCarStateMessages();
    ResetAgreementBlock();
}

void ResetGameState()
{
    using namespace cvn;
    ResetGameShared();
    ResetRaceState();
    ResetWorldItems();
    ResetNetTransport();
    ResetLink();
    // One second in nanoseconds, so that each input starts from the same time.
    gClock.now = 1'000'000'000;
    ResetGameClockState();
    static_cast<void>(GameTimeNanos());
    gGameClockMs.store(kGameClockResetMs);
}

// The state words the handlers branch on, from two input bytes.
void SetGameState(std::uint8_t mode, std::uint8_t a, std::uint8_t b)
{
    using namespace cvn;
    gGameMode = static_cast<std::uint16_t>(mode % kGameModes);
    // For example, a = 0xB5 gives track 181 % 7 = 6, start phase 2, settings applied 1, solo 0 and
    // mirrored 1.
    gTrackIndex = static_cast<std::int16_t>(a % 7);
    gRaceStartPhase = static_cast<std::uint8_t>((a >> 3) & 3);
    gRaceSettingsApplied = static_cast<std::uint8_t>((a >> 5) & 1);
    gSoloRace = static_cast<std::uint8_t>((a >> 6) & 1);
    gTrackMirrored = static_cast<std::uint8_t>(a >> 7);
    gTrackSyncState = static_cast<std::uint8_t>(b & 3);
    gCarSyncState = static_cast<std::uint8_t>((b >> 2) & 3);
    gRaceSettingsSeen = static_cast<std::uint8_t>((b >> 4) & 1);
    // Three bits spread into a node mask: b >> 5 = 3 gives 0x6F, and 7 gives 0x103, which is cut
    // to 0x03.
    gLinkNodeMask = static_cast<std::uint32_t>(b >> 5) * 0x25u & 0xFFu;
}

// Builds the packet the driver would hand over: the reported used size is kept apart from the
// bytes carried, the destination is all 0xFF, and the reply address is made from the sender node.
void Offer(std::uint32_t number, std::uint8_t node, std::uint16_t used, cvn::fuzz::Input message)
{
    using namespace cvn;
    NetPacket packet{};
    packet.capacity = kNetPacketCapacity;
    packet.used = used;
    // A message longer than the first message's room is cut, so the copy stays inside the packet.
    const std::size_t carried = std::min(message.size(), kFirstMessageCapacity);
    std::copy_n(message.begin(), carried, FirstMessage(packet));
    std::fill_n(packet.data.begin() + kDestOffset, kNetAddressSize, std::uint8_t{0xFF});
    NetAddress reply{};
    MakeNodeAddress(kNetHandle, node, reply);
    std::copy(reply.begin(), reply.end(), packet.data.begin() + kReplyOffset);
    static_cast<void>(DeliverToCallback(number, packet));
}

void CheckRecords()
{
    using namespace cvn;
    // Eight nodes use bits 0..7, so a higher bit would name a ninth node.
    if (gLinkAliveMask > 0xFFu) {
        Fail("the alive mask names a node past the eighth");
    }
    for (const RaceSlot& slot : gRaceSlot) {
        if (slot.link_state > kLinkStates) {
            Fail("a slot's link state is out of range");
        }
    }
}

// Processes messages with both flag values and then updates the node status, as the game does.
void Drain()
{
    using namespace cvn;
    static_cast<void>(ProcessLinkMessages(false));
    static_cast<void>(ProcessLinkMessages(true));
    UpdateLinkStatus();
}

} // namespace

void cvn::fuzz::Prepare()
{
    cvn::SetGameClockSource(&gClock);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    // An input needs the four header bytes (node, mode and two state bytes).
    if (size < fuzz::kLinkHeaderBytes) {
        return 0;
    }
    ResetGameState();
    gLocalSlot = static_cast<std::uint8_t>(data[0] % kNodes);
    InitLink();
    static_cast<void>(UpdateLinkGroup(0, 0));
    SetGameState(data[1], data[2], data[3]);

    const fuzz::Input input(data, size);
    std::uint32_t number = 10000;
    std::size_t at = fuzz::kLinkHeaderBytes;
    // A trailing record too short for its four header bytes is dropped.
    while (at + fuzz::kLinkRecordHeaderBytes <= size) {
        const std::uint8_t node = data[at] & 7;
        const std::uint32_t advanceMs = data[at] >> 3;
        // For example, bytes 0x10 0x02 give 528, and 528 % 262 = 4.
        const auto used = static_cast<std::uint16_t>(
            (data[at + 1] | std::uint32_t{data[at + 2]} << 8) % fuzz::kLinkUsedLimit);
        // The length byte is cut to the bytes left: 200 with 50 left gives 50.
        const std::size_t length =
            std::min<std::size_t>(data[at + 3], size - at - fuzz::kLinkRecordHeaderBytes);
        at += fuzz::kLinkRecordHeaderBytes;
        Offer(number++, node, used, input.subspan(at, length));
        at += length;
        Drain();
        // Both clocks move by the same 0..31 ms, the fake clock in nanoseconds.
        gClock.Advance(static_cast<std::int64_t>(advanceMs) * 1'000'000);
        gGameClockMs.fetch_add(advanceMs);
        CheckRecords();
    }
    Drain();
    CheckRecords();
    // The link is reset first, so any packet still counted afterwards was never freed.
    ResetLink();
    if (LivePacketCount() != 0) {
        Fail("packets were never freed");
    }
    return 0;
}
