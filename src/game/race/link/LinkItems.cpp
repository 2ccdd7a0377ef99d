// Link event messages: building them and checking received ones whole.
#include "game/race/link/LinkItems.h"

#include "core/GameShared.h"
#include "core/LittleEndian.h"

#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>
#include <limits>

namespace cvn {
namespace {

// Builds outgoing link events as 8-byte key/value items behind a 40-byte base and hands them to
// SendLinkMessage for a broadcast or group address. Received events are validated entirely before
// any item is copied out. Validation combines three sources: per-key value limits, per-event
// schemas of key positions and item counts, and the sender word of the message header.
// UnpackNodeEvent adds the node-range check on top of UnpackLinkItems for the event handlers.
constexpr std::uint32_t kLastKey = 22;
constexpr std::uint32_t kAnyValue = std::numeric_limits<std::uint32_t>::max();
// A link event's receive packet also holds four spare bytes and the header's.
constexpr std::uint32_t kEventSlack = 17;

// The highest value each key accepts, compared unsigned (key 15 apart).
constexpr std::array<std::uint32_t, kLastKey + 1> kKeyLimit = {
    0,         // 0: invalid
    7,         // 1 node
    6,         // 2 track
    63,        // 3
    11,        // 4 car
    kAnyValue, // 5
    20,        // 6 seconds
    1,         // 7
    24000000,  // 8 time
    2,         // 9 flag
    kAnyValue, // 10
    kAnyValue, // 11
    520,       // 12
    kAnyValue, // 13
    kAnyValue, // 14
    0,         // 15: signed, below
    7,         // 16 slot
    7,         // 17 difficulty
    kAnyValue, // 18
    99,        // 19
    5,         // 20 link state
    kAnyValue, // 21
    99,        // 22 laps
};
constexpr std::int32_t kLowestMs = -2000;
constexpr std::int32_t kHighestMs = 20000;

// Key 0 and keys past 22 fail before the table is read. Key 15 is read as signed: 0xFFFFF830 is
// -2000 and passes, while 20001 fails. Every other key compares unsigned, so key 4 (car) takes
// 0..11 and rejects 12.
bool ValueAccepted(std::uint32_t key, std::uint32_t value)
{
    if (key == 0 || key > kLastKey) {
        return false;
    }
    if (key == kKeyMs) {
        const auto ms = static_cast<std::int32_t>(value);
        return ms >= kLowestMs && ms <= kHighestMs;
    }
    return value <= kKeyLimit[key];
}

// The keys each event is sent with, by position; a 0 ends a shorter form.
struct EventSchema
{
    std::uint32_t event;
    // Key per item position; only positions below the received count are read, and no schema's
    // longest exceeds 10.
    std::array<std::uint8_t, 10> keys;
    // Inclusive bounds on an event's item count; kCarChoice accepts 5 or 6 items, the laps item
    // being optional.
    std::uint8_t shortest;
    std::uint8_t longest;
};

constexpr std::uint8_t kSomeFlag = 0xFF; // position takes key 11 or key 9

// Events not listed here get only the per-key value checks, with no count, position or sender
// check.
constexpr EventSchema kSchemas[] = {
    {kTrackSelectJoin, {1, 2, 5, 5}, 4, 4},
    {kTrackSelectReply, {1, 2, 5, 5}, 4, 4},
    {kTrackChoice, {1, 2, 5, 15}, 4, 4},
    {kCarChoice, {1, 4, 5, 17, 21, 22}, 5, 6},
    {kRaceCountdownStatus, {1, 2, 6}, 3, 3},
    {kTimerReply, {1, 15}, 2, 2},
    {kCarSelectSync, {1, 2, 5, 5, 5, 5}, 6, 6},
    {kCarSelectState, {1, 2, 5, 5, 5, 4, 5, 17, 21, 22}, 10, 10},
    {kCarFinishedEvent, {1, 16, 8, kSomeFlag}, 4, 4},
    {kHeartbeat, {1, 20, 11}, 3, 3},
    {kViewChange, {1, 2, 11}, 3, 3},
    {kGroupProposal, {1, 5, 5}, 3, 3},
    {kRaceSettings, {1, 2, 6, 5, 13, 14}, 6, 6},
};

const EventSchema* FindSchema(std::uint32_t event)
{
    const auto* found = std::find_if(std::begin(kSchemas), std::end(kSchemas),
                                     [event](const EventSchema& s) { return s.event == event; });
    return found != std::end(kSchemas) ? found : nullptr;
}

bool KeyFits(std::uint8_t wanted, std::uint32_t key)
{
    return wanted == kSomeFlag ? key == kKeyMark || key == kKeyFlag : key == wanted;
}

// Returned by reference because WriteHeader tests for the gBroadcastAddress object itself to write
// session 0. These events therefore go out without a session, while the rest carry gLinkSession.
const NetAddress& EventAddress(std::uint32_t event)
{
    if (event == kViewChange || event == kGroupProposal || event == kRaceSettings ||
        (event == kHeartbeat && gDemoRace != 0)) {
        return gBroadcastAddress;
    }
    return gLinkDestination;
}

} // namespace

std::int32_t SendLinkEvent(std::uint32_t event, std::span<const LinkEventItem> items)
{
    // Items past 16 are dropped without notice. For example, three items give a length of 40 + 24
    // = 64 bytes.
    const std::size_t count = std::min<std::size_t>(items.size(), kMaxEventItems);
    const auto length = static_cast<std::uint16_t>(kEventBaseLength + kEvItemSize * count);
    NetPacket* packet = nullptr;
    if (AllocPacket(&packet, length + kEventSlack) != kNetOk) {
        LinkReportError(kAllocFailed, static_cast<std::int32_t>(event), 0);
        return kAllocFailed;
    }
    // used starts at the base and grows by 8 per item, ending equal to length; the 16-byte header
    // is written later by SendFilledPacket.
    packet->used = kEventBaseLength;
    packet->data_offset = static_cast<std::uint16_t>(kFirstMessageOffset);
    std::uint8_t* m = FirstMessage(*packet);
    WriteU32(m + kEvMarker, static_cast<std::uint32_t>(kEventMarkerWord));
    WriteU16(m + kEvTag, kLinkTagWord);
    WriteU16(m + kEvNode, gLocalSlot);
    WriteU32(m + kEvNumber, event);
    WriteU32(m + kEvCount, static_cast<std::uint32_t>(count));
    WriteU32(m + kEvZero, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* item = m + kEvItems + kEvItemSize * i;
        WriteU32(item, items[i].key);
        WriteU32(item + 4, static_cast<std::uint32_t>(items[i].value));
        packet->used = static_cast<std::uint16_t>(packet->used + kEvItemSize);
    }
    // Events 274 and 275 travel as id 22, which InitLink routes to OnAgreementEvent and which
    // DeliverMessage inspects for the race-settings latch.
    const std::uint8_t id =
        event == kGroupProposal || event == kRaceSettings ? kAgreementId : kEventId;
    return SendLinkMessage(packet, length, id, EventAddress(event));
}

std::int32_t UnpackLinkItems(const std::uint8_t* message, std::uint16_t length,
                             std::uint32_t& event, std::uint32_t& count,
                             std::span<LinkEventItem> items)
{
    if (length < kEventBaseLength) {
        return kLinkBadMessage;
    }
    event = ReadU32(message + kEvNumber);
    count = ReadU32(message + kEvCount);
    // count is bounded by 16 first, so 40 + 8 × count cannot overflow. For example, count 3 needs
    // a length of 64, and a 60-byte message fails.
    if (count > kMaxEventItems || count > items.size() ||
        kEventBaseLength + kEvItemSize * count > length) {
        return kLinkBadMessage;
    }
    const std::uint32_t sender = MessageSenderNode(message);
    // The tag word must be 69, and the tag node must equal the header's sender node (sender word
    // >> 4).
    if (ReadU16(message + kEvTag) != kLinkTagWord || ReadU16(message + kEvNode) != sender) {
        return kLinkBadMessage;
    }
    const EventSchema* schema = FindSchema(event);
    if (schema != nullptr && (count < schema->shortest || count > schema->longest)) {
        return kLinkBadMessage;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* item = message + kEvItems + kEvItemSize * i;
        const std::uint32_t key = ReadU32(item);
        const std::uint32_t value = ReadU32(item + 4);
        // Position keys come from the schema; since count ≤ longest ≤ 10, keys[i] stays in bounds.
        if (!ValueAccepted(key, value) || (schema != nullptr && !KeyFits(schema->keys[i], key))) {
            return kLinkBadMessage;
        }
    }
    // For known events item 0's value must be the sender; every schema already fixes item 0's key
    // to 1 (node).
    if (schema != nullptr && ReadU32(message + kEvItems + 4) != sender) {
        return kLinkBadMessage;
    }
    // Items are written only after every check passes, so a rejected message leaves the caller's
    // buffer as it was; event and count, though, are already set by then.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* item = message + kEvItems + kEvItemSize * i;
        items[i] = {ReadU32(item), ReadI32(item + 4)};
    }
    return 0;
}

std::int32_t UnpackNodeEvent(const std::uint8_t* message, std::uint16_t length,
                             std::uint32_t& event, std::uint32_t& count, std::uint32_t& node,
                             std::span<LinkEventItem> items)
{
    // An empty span fails before unpacking, since item 0 is read right after.
    if (items.empty() || UnpackLinkItems(message, length, event, count, items) != 0) {
        return kLinkBadMessage;
    }
    node = static_cast<std::uint32_t>(items[0].value);
    // The unpack's checks hold this for known events; the tables need it always.
    return node < kCarSlots ? 0 : kLinkBadMessage;
}

} // namespace cvn
