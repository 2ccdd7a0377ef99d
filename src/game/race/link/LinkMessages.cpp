/*
 * Carries link messages between cabinets over a registered network callback. Receiving takes two
 * steps on the callback side. FilterLinkPacket's offer checks a message's header, length, session
 * and addressee before a receive packet is allocated. Its deliver step then queues car states and
 * other messages into separate rings, acknowledging every non-acknowledgement at once.
 * ProcessLinkMessages later drains one ring and runs the handler installed for each message id.
 * Every send ends in SendFilledPacket, which writes the header; InitLink must run first, as
 * processing does nothing while gLinkReady is 0.
 */
#include "game/race/link/LinkMessages.h"

#include "core/GameClock.h"
#include "core/GameTimer.h"
#include "core/LittleEndian.h"
#include "core/SimulationThread.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <array>

namespace cvn {
namespace {

// Passed to RegisterNetCallback along with the filter.
constexpr std::uint32_t kRegisteredValue = 20;
// Equal to kNoLinkGroup: a group of 255 sends to the broadcast bytes.
constexpr std::uint32_t kBroadcastGroup = 255;
constexpr std::uint32_t kChannels = 16;
// The offer compares only sessions 100..115; any other session value, 0 included, passes the
// session check.
constexpr std::int32_t kSessionFirst = 100;
constexpr std::int32_t kSessionLast = 115;
constexpr std::uint32_t kRaceSettingsEvent = 275;
// Object hit item words with this bit set name a world item; the rest of the word is its index.
constexpr std::uint16_t kItemWordFlag = 0x8000;
// SendObjectHit keeps only these flag bits and always marks byte A with 0x80.
constexpr std::uint8_t kHitFlagA = 0x20;
constexpr std::uint8_t kHitFlagB = 0x02;
constexpr std::uint8_t kHitMarker = 0x80;
// The receive packet is asked for the message and the header's spare bytes.
constexpr std::uint32_t kReceiveSlack = 17;

// Error codes of the hook.
constexpr std::int32_t kNoHandle = -6;
constexpr std::int32_t kSendFailed = -7;
constexpr std::int32_t kRingFull = -8;

// Offer result when the receive packet cannot be allocated.
constexpr std::int32_t kOfferFailed = 2;
// Deliver results; 2 also answers an unknown filter operation.
constexpr std::int32_t kDelivered = 1;
constexpr std::int32_t kNotDelivered = 2;

using Handler = std::int32_t (*)(const std::uint8_t*, std::uint16_t);

// The shortest message of each id; 0 for ids without messages.
constexpr std::array<std::uint16_t, 32> kLengthTable = [] {
    // An id whose entry is 0 is always rejected by the offer, which needs a nonzero value no
    // greater than the entry.
    std::array<std::uint16_t, 32> table{};
    table[kCarStateId] = kCarStateLength;
    table[kAckId] = kAckLength;
    table[kEventId] = kEventBaseLength;
    table[kAgreementId] = kEventBaseLength;
    table[kObjectHitId] = kObjectHitLength;
    return table;
}();

// Indexed by message id; an empty slot makes RunHandler return 0.
std::array<Handler, kHandlerSlots> gHandlers{};
std::uint32_t gHandle = 0;
// Snapshot of gLocalSlot taken by InitLink; the offer compares senders and acked nodes against it.
std::uint32_t gLocalNode = 0;
LinkCounters gCounters{};

bool InSessionRange(std::int32_t session)
{
    return session >= kSessionFirst && session <= kSessionLast;
}

void WriteHeader(std::uint8_t* message, std::uint8_t id, std::uint16_t length,
                 const NetAddress& address)
{
    message[kMsgType] = kLinkMessageType;
    message[kMsgId] = id;
    WriteU16(message + kMsgLength, length);
    // Only the broadcast address object itself means "every session".
    const std::int32_t session = &address == &gBroadcastAddress ? 0 : gLinkSession;
    WriteU32(message + kMsgSession, static_cast<std::uint32_t>(session));
    // Example: slot 3 writes 48, and MessageSenderNode shifts it back to 3.
    WriteU32(message + kMsgSender, gLocalSlot << kSenderShift);
    WriteU32(message + kMsgSenderTime, static_cast<std::uint32_t>(GetTimerElapsed()));
}

std::int32_t SendFilledPacket(NetPacket* packet, std::uint8_t id, std::uint16_t length,
                              const NetAddress& address)
{
    // Every send path passes through here, so every send needs the simulation mutex held.
    AssertSimulationMutexHeld();
    WriteHeader(FirstMessage(*packet), id, length, address);
    ++gCounters.sent;
    const std::uint32_t result = SendPacket(gHandle, address, *packet);
    // Any bit in the result's second byte is reported as a send error, whatever else the result
    // is.
    if ((result & 0xFF00u) != 0) {
        LinkReportError(kSendFailed, static_cast<std::int32_t>(result), 0);
    }
    // Only on accept is the packet left to the network. Otherwise it is freed here, and the call
    // still returns 0 when that free succeeds.
    if (result == kNetAccept) {
        return 0;
    }
    const std::uint32_t freed = FreePacketChain(packet);
    return freed == kNetOk || freed == kNetAccept ? 0 : kSendFailed;
}

// The offer: the whole message is checked before a receive packet exists.
std::int32_t OfferMessage(std::uint32_t used, std::uint32_t value, const std::uint8_t* message,
                          NetPacket** out)
{
    // Status packets bypass every check below.
    if (message[kMsgType] == kStatusPacketType) {
        return AcceptStatusPacket(message, out, used);
    }
    const auto reject = [] {
        ++gCounters.rejected;
        return kOfferRejected;
    };
    // value must be nonzero, and used must cover a header while fitting the first message area.
    if (value == 0 || used < kLinkHeaderSize || used > kFirstMessageCapacity) {
        return reject();
    }
    const std::uint8_t id = message[kMsgId];
    // Example: an acknowledgement (id 15) needs a value of at most 36 and a length field from 36
    // up to used.
    if (id > kLastMessageId || message[kMsgType] != kLinkMessageType || kLengthTable[id] < value) {
        return reject();
    }
    const std::uint16_t length = ReadU16(message + kMsgLength);
    if (length < kLengthTable[id] || length > used) {
        return reject();
    }
    // A node's own car states coming back are dropped.
    if (id == kCarStateId && MessageSenderNode(message) == gLocalNode) {
        return reject();
    }
    const std::int32_t session = ReadI32(message + kMsgSession);
    // A message is rejected only when both sessions lie in 100..115 and differ. A node at 103
    // drops 105 but takes 0, and a node at 0 takes any session.
    if (InSessionRange(session) && session != gLinkSession && InSessionRange(gLinkSession)) {
        return reject();
    }
    // Acknowledgements meant for another node are dropped before a packet is spent on them.
    if (id == kAckId && ReadU16(message + kAckAckedNode) != gLocalNode) {
        return reject();
    }
    // Every receive packet has the whole data area; the request stays within it.
    const std::uint32_t request = std::min<std::uint32_t>(used + kReceiveSlack, kNetPacketCapacity);
    if (AllocPacket(out, request) != kNetOk) {
        LinkReportError(kAllocFailed, 0, 0);
        return kOfferFailed;
    }
    (*out)->data_offset = 0;
    // With the data offset of 0 set above, a receive packet holds its message at the start of its
    // data area, unlike a sent first packet, whose message starts at kFirstMessageOffset.
    return static_cast<std::int32_t>(kNetAccept);
}

std::int32_t DeliverMessage(NetPacket* packet)
{
    const std::uint8_t* message = FirstMessage(*packet);
    if (message[kMsgType] == kStatusPacketType) {
        return QueueStatusPacket(packet);
    }
    const std::uint8_t id = message[kMsgId];
    // Reading the event number at 24 is safe because the offer required at least 40 bytes for id
    // 22. Only the race settings event that arrives while gRaceSettingsSeen is 0 zeroes the sim
    // time offset.
    if (id == kAgreementId && gRaceSettingsSeen == 0 &&
        ReadU32(message + kEvNumber) == kRaceSettingsEvent) {
        SetSimTimeOffset(0);
        ++gCounters.settings_latched;
        gRaceSettingsSeen = 1;
    }
    std::int32_t full = 0;
    // Car states wait in their own ring and are not acknowledged.
    if (id == kCarStateId) {
        full = RingPush(gCarStateRing, packet);
    } else {
        full = RingPush(gMessageRing, packet);
        if (id != kAckId) {
            // A nested send: the acknowledgement builds its own message.
            NetAddress reply{};
            // The reply address comes from the packet bytes at kReplyOffset. The acknowledgement
            // names the sender's node (sender word >> 4), echoes its sender word, and is sent
            // whatever RingPush returns.
            std::copy_n(packet->data.begin() + kReplyOffset, kNetAddressSize, reply.begin());
            const std::uint32_t sender = ReadU32(message + kMsgSender);
            SendLinkAck(reply, sender >> kSenderShift, sender);
        }
    }
    // A full ring frees the packet here; otherwise the packet stays queued until a drain frees it.
    if (full != 0) {
        LinkReportError(kRingFull, id, 0);
        static_cast<void>(FreePacketChain(packet));
        return kNotDelivered;
    }
    ++gCounters.queued;
    return kDelivered;
}

std::int32_t RunHandler(const NetPacket& packet)
{
    const std::uint8_t* message = FirstMessage(packet);
    const std::uint8_t id = message[kMsgId];
    // Ids 31 and above, and ids without a handler, are consumed silently with a result of 0.
    if (id >= kHandlerSlots || gHandlers[id] == nullptr) {
        return 0;
    }
    // The handler gets the header's length field, which the offer kept between the id's minimum
    // and the bytes offered.
    const std::int32_t result = gHandlers[id](message, ReadU16(message + kMsgLength));
    if (result != 0) {
        LinkReportError(result, id, 0);
    }
    return result;
}

std::int32_t DrainCarStates()
{
    // Indexed by slot: a newer car state for a slot frees the older one, so one drain runs at most
    // one per slot, in slot order. Example: with slot 2 A, slot 5 B and slot 2 C queued, A is
    // freed, then C runs before B.
    std::array<NetPacket*, kCarSlots> latest{};
    NetPacket* packet = nullptr;
    // At most one ring's worth is popped per call.
    for (std::uint32_t i = 0; i < kLinkRingCapacity && RingPop(gCarStateRing, packet) == 0; ++i) {
        const std::uint16_t slot = ReadU16(FirstMessage(*packet) + kCsSlot);
        // Slot words past the car slots are freed without being handled.
        if (slot >= kCarSlots) {
            static_cast<void>(FreePacketChain(packet));
            continue;
        }
        if (latest[slot] != nullptr) {
            static_cast<void>(FreePacketChain(latest[slot]));
        }
        latest[slot] = packet;
    }
    std::int32_t last = 0;
    for (NetPacket* newest : latest) {
        if (newest == nullptr) {
            continue;
        }
        const std::int32_t result = RunHandler(*newest);
        // The result returned is the last nonzero one, which here belongs to the highest slot.
        last = result != 0 ? result : last;
        static_cast<void>(FreePacketChain(newest));
    }
    return last;
}

std::int32_t DrainMessages()
{
    std::int32_t last = 0;
    NetPacket* packet = nullptr;
    // One ring's worth: what the handlers queue meanwhile is taken within it.
    for (std::uint32_t i = 0; i < kLinkRingCapacity && RingPop(gMessageRing, packet) == 0; ++i) {
        const std::int32_t result = RunHandler(*packet);
        last = result != 0 ? result : last;
        // A failed free is reported as an allocation error and the drain continues.
        if (FreePacketChain(packet) != kNetOk) {
            LinkReportError(kAllocFailed, 0, 0);
        }
    }
    return last;
}

} // namespace

std::int32_t gLinkSession = 0;
NetAddress gLinkDestination{};
NetAddress gBroadcastAddress{};
LinkRing gMessageRing{};
LinkRing gCarStateRing{};
std::uint8_t gRaceSettingsSeen = 0;
std::uint8_t gLinkReady = 0;

const LinkCounters& GetLinkCounters()
{
    return gCounters;
}

void InitLink()
{
    InitLinkStatus();
    gCounters = {};
    // Every slot's link state goes to 0 (kNodeGone).
    for (RaceSlot& slot : gRaceSlot) {
        slot.link_state = 0;
    }
    gBroadcastAddress.fill(0xFF);
    ClearRing(gMessageRing);
    ClearRing(gCarStateRing);
    // Handlers are installed before the callback is registered. Ids 1, 15, 21, 22 and 29 get one;
    // the rest stay empty.
    gHandlers.fill(nullptr);
    gHandlers[kCarStateId] = OnCarStateMessage;
    gHandlers[kAckId] = OnLinkAck;
    gHandlers[kEventId] = OnLinkEvent;
    gHandlers[kAgreementId] = OnAgreementEvent;
    gHandlers[kObjectHitId] = OnObjectHit;
    gLocalNode = gLocalSlot;
    gLinkSession = 0;
    gAnyNodeReady = 0;
    // A failed registration (handle 0) is reported, and initialisation still completes, setting
    // gLinkReady.
    gHandle = RegisterNetCallback(FilterLinkPacket, kRegisteredValue);
    if (gHandle == 0) {
        LinkReportError(kNoHandle, 0, 0);
    }
    // ResetLinkSession runs with the handlers and rings in place, before gLinkReady opens
    // processing.
    ResetLinkSession();
    gLinkReady = 1;
}

void SetLinkDestination(std::uint32_t group)
{
    // Channels 0..15 are opened against the destination as it stands before this call.
    for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
        static_cast<void>(NetOpenChannel(gHandle, channel, gLinkDestination));
    }
    if (group == kBroadcastGroup) {
        // This is a copy of the broadcast bytes, and WriteHeader compares addresses by object, so
        // messages to gLinkDestination still carry gLinkSession.
        gLinkDestination = gBroadcastAddress;
    } else {
        MakeNodeAddress(gHandle, group, gLinkDestination);
    }
}

std::int32_t SendLinkMessage(std::span<const std::uint8_t> message, std::uint8_t id,
                             const NetAddress& address)
{
    NetPacket* first = nullptr;
    // The first packet is always taken at full capacity, with the message starting
    // kFirstMessageOffset into its data area.
    if (AllocPacket(&first, kNetPacketCapacity) != kNetOk) {
        LinkReportError(kAllocFailed, 0, 0);
        return kAllocFailed;
    }
    first->data_offset = kFirstMessageOffset;
    const std::size_t head = std::min(message.size(), kFirstMessageCapacity);
    std::copy_n(message.begin(), head, FirstMessage(*first));
    first->used = static_cast<std::uint16_t>(head);
    // The rest rides in continuation packets over their whole data area.
    NetPacket* tail = first;
    // Each continuation packet takes up to a full data area from offset 0. A failed allocation
    // frees the chain built so far, and nothing is sent.
    for (std::size_t at = head; at < message.size(); at += kNetPacketCapacity) {
        NetPacket* next = nullptr;
        if (AllocPacket(&next, kNetPacketCapacity) != kNetOk) {
            LinkReportError(kAllocFailed, 0, 0);
            static_cast<void>(FreePacketChain(first));
            return kAllocFailed;
        }
        const std::size_t part = std::min<std::size_t>(kNetPacketCapacity, message.size() - at);
        std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(at), part, next->data.begin());
        next->used = static_cast<std::uint16_t>(part);
        tail->next = next;
        tail = next;
    }
    // The header goes into the first packet with the whole message length, not just the first
    // packet's share, overwriting the zeroed first 16 bytes of the ack and hit arrays.
    return SendFilledPacket(first, id, static_cast<std::uint16_t>(message.size()), address);
}

std::int32_t SendLinkMessage(NetPacket* packet, std::uint16_t length, std::uint8_t id,
                             const NetAddress& address)
{
    // Used for events built in place by SendLinkEvent, whose packet already holds the items.
    return SendFilledPacket(packet, id, length, address);
}

void SendLinkAck(const NetAddress& address, std::uint32_t ackedNode, std::uint32_t ackedSender)
{
    // The acked node is the node whose message arrived. The receiver's offer drops any
    // acknowledgement whose acked node is not itself, and OnLinkAck marks this ack's header sender
    // as heard.
    std::array<std::uint8_t, kAckLength> ack{};
    WriteU16(ack.data() + kAckAckedTag, kLinkTagWord);
    WriteU16(ack.data() + kAckAckedNode, static_cast<std::uint16_t>(ackedNode));
    WriteU16(ack.data() + kAckAckingTag, kLinkTagWord);
    WriteU16(ack.data() + kAckAckingNode, gLocalSlot);
    WriteU32(ack.data() + kAckKind, kAckKindWord);
    WriteU32(ack.data() + kAckCount, kAckCountWord);
    WriteU32(ack.data() + kAckAckedSender, ackedSender);
    // The send result is discarded; a lost acknowledgement is not resent here.
    static_cast<void>(SendLinkMessage(ack, kAckId, address));
}

std::int32_t SendObjectHit(std::uint16_t itemWord, std::uint32_t flags, std::uint32_t car,
                           std::uint32_t value)
{
    std::array<std::uint8_t, kObjectHitLength> hit{};
    WriteU16(hit.data() + kHitTag, kLinkTagWord);
    WriteU16(hit.data() + kHitItem, itemWord);
    // Example: flags 0x22 give byte A 0xA0 and byte B 0x02; flags 0 give 0x80 and 0x00.
    hit[kHitFlagsA] = static_cast<std::uint8_t>((flags & kHitFlagA) | kHitMarker);
    hit[kHitFlagsB] = static_cast<std::uint8_t>(flags & kHitFlagB);
    WriteU32(hit.data() + kHitCar, car);
    WriteU32(hit.data() + kHitValue, value);
    return SendLinkMessage(hit, kObjectHitId, gLinkDestination);
}

std::int32_t FilterLinkPacket(std::int32_t operation, std::uint32_t, std::uint32_t,
                              std::uint32_t used, std::uintptr_t fifth, std::uintptr_t sixth,
                              std::uintptr_t seventh)
{
    // The pointer-sized arguments mean different things per operation. Offer passes value, message
    // and an out-packet pointer; deliver passes the packet; free passes a status code and the
    // packet.
    switch (operation) {
    case kNetOffer:
        return OfferMessage(used, static_cast<std::uint32_t>(fifth),
                            reinterpret_cast<const std::uint8_t*>(sixth),
                            reinterpret_cast<NetPacket**>(seventh));
    case kNetDeliver:
        return DeliverMessage(reinterpret_cast<NetPacket*>(fifth));
    case kNetFree: {
        const auto code = static_cast<std::uint32_t>(fifth);
        if (code != kNetOk && code != kNetSent && code != kNetAccept) {
            LinkReportError(kSendFailed, static_cast<std::int32_t>(code), 0);
        }
        auto* packet = reinterpret_cast<NetPacket*>(sixth);
        // A free without a packet returns 1 after the code check.
        return packet != nullptr ? static_cast<std::int32_t>(FreePacketChain(packet)) : kDelivered;
    }
    default:
        return kNotDelivered;
    }
}

std::int32_t ProcessLinkMessages(bool carStates)
{
    // Nothing is popped before InitLink or after ResetLinkMessages; the caller drains each ring
    // with its own call.
    if (gLinkReady == 0) {
        return 0;
    }
    return carStates ? DrainCarStates() : DrainMessages();
}

std::int32_t OnLinkAck(const std::uint8_t* message, std::uint16_t)
{
    // An acknowledgement of any message marks the acking node as heard (state 5).
    const std::uint32_t acking = MessageSenderNode(message);
    if (acking >= kCarSlots) {
        return kLinkBadMessage;
    }
    SetNodeAlive(acking, kNodeHeard);
    return 0;
}

std::int32_t OnObjectHit(const std::uint8_t* message, std::uint16_t)
{
    const std::uint16_t item = ReadU16(message + kHitItem);
    const std::uint32_t car = ReadU32(message + kHitCar);
    // The car indexes the car tables; the item index is the world items' to check.
    if (car >= kCarSlots) {
        return kLinkBadMessage;
    }
    // Example: item word 0x8003 runs the callback for world item 3. Words without bit 15 are
    // accepted and ignored, and the flag bytes are not read here.
    if ((item & kItemWordFlag) != 0) {
        RunWorldItemCallback(item & ~kItemWordFlag, car);
    }
    return 0;
}

std::uint32_t MessageSenderNode(const std::uint8_t* message)
{
    // Bits below the shift are dropped: a sender word of 0x35 gives node 3.
    return ReadU32(message + kMsgSender) >> kSenderShift;
}

void ResetLinkMessages()
{
    // Returns this module's state to before InitLink, leaving node link states and the status
    // module as they are. Processing stays off until InitLink runs again.
    ClearRing(gMessageRing);
    ClearRing(gCarStateRing);
    gCounters = {};
    gLinkSession = 0;
    gLinkDestination = {};
    gBroadcastAddress.fill(0xFF);
    gRaceSettingsSeen = 0;
    gLinkReady = 0;
    gHandle = 0;
    gLocalNode = 0;
    gHandlers.fill(nullptr);
}

} // namespace cvn
