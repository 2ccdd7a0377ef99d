/*
 * Builds the bytes of link messages and node status packets for tests, offers them to the real
 * node's receive path as any node, and swaps the packet driver for a bus that records every send
 * and queues acknowledgements from scripted peers. Each writer fills its body at fixed offsets and
 * calls WriteLinkHeader last, so a zero length field picks up the finished size. LinkBus::Drive is
 * a static callback that reaches the bus through a file-wide pointer, so the most recently
 * installed bus sees every send, and the acknowledgements it queues arrive only when Pump runs.
 * LinkDriver advances the clock in 5 ms ticks and runs a frame whenever frameMs of ticks have
 * built up, publishing its mutex as the simulation mutex for each call.
 */
#include "LinkTestKit.h"

#include "core/LittleEndian.h"
#include "core/SimulationThread.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessageFormat.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/RaceState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace cvn::test {
namespace {

// Set by Install and cleared by the destructor together with the driver, so Drive can dereference
// it whenever the driver is installed.
LinkBus* gBus = nullptr;
// Packet number handed to DeliverToCallback for each injected packet; it starts at 10000 and goes
// up by one per Inject for the life of the process.
std::uint32_t gInjectNumber = 10000;

// Writes x, y, z as three 4-byte floats at offsets 0, 4 and 8 (12 bytes).
void PutVec(std::uint8_t* at, const Vec3& v)
{
    WriteF32(at, v.x);
    WriteF32(at + 4, v.y);
    WriteF32(at + 8, v.z);
}

// Writes four consecutive 4-byte floats (16 bytes); values must hold at least four entries, as the
// per-wheel arrays do.
void PutFloats(std::uint8_t* at, const float* values)
{
    for (int i = 0; i < 4; ++i) {
        WriteF32(at + 4 * i, values[i]);
    }
}

// Group proposals and race settings go out under the agreement id and every other event under the
// event id; SentEvents accepts both ids, so lookups by event number find either kind.
std::uint8_t EventId(std::uint32_t event)
{
    return event == kGroupProposal || event == kRaceSettings ? kAgreementId : kEventId;
}

} // namespace

// Grows a short buffer to the header size but never shrinks it; with length 0 the field takes
// bytes.size() at call time, which is why writers call this after the body is complete. Signed
// session and sender time are stored as their 32-bit patterns.
void WriteLinkHeader(Bytes& bytes, const LinkHeader& header)
{
    if (bytes.size() < kLinkHeaderSize) {
        bytes.resize(kLinkHeaderSize);
    }
    bytes[kMsgType] = header.type;
    bytes[kMsgId] = header.id;
    WriteU16(bytes.data() + kMsgLength,
             header.length != 0 ? header.length : static_cast<std::uint16_t>(bytes.size()));
    WriteU32(bytes.data() + kMsgSession, static_cast<std::uint32_t>(header.session));
    WriteU32(bytes.data() + kMsgSender, header.sender);
    WriteU32(bytes.data() + kMsgSenderTime, static_cast<std::uint32_t>(header.sender_time));
}

Bytes CarStateBytes(const CarStateFields& f, std::uint32_t senderNode, std::int32_t session)
{
    // Value-initialised buffer, so every byte not written below stays zero.
    Bytes b(kCarStateLength);
    std::uint8_t* m = b.data();
    WriteU16(m + kCsTag, kLinkTagWord);
    WriteU16(m + kCsSlot, f.slot);
    PutVec(m + kCsVel, f.vel);
    PutVec(m + kCsPos, f.pos);
    // The quaternion is stored w first, then x, y, z.
    WriteF32(m + kCsQuat, f.quat.w);
    WriteF32(m + kCsQuat + 4, f.quat.x);
    WriteF32(m + kCsQuat + 8, f.quat.y);
    WriteF32(m + kCsQuat + 12, f.quat.z);
    // Signed 16-bit engine and tach go out as their raw bit patterns, as do lap and follower laps
    // below (a lap of -1 becomes 0xFF).
    WriteU16(m + kCsEngine, static_cast<std::uint16_t>(f.engine));
    WriteU16(m + kCsTach, static_cast<std::uint16_t>(f.tach));
    WriteU32(m + kCsStateBits, f.state_bits);
    WriteU32(m + kCsLinkBits, f.link_bits);
    WriteF32(m + kCsSteer, f.steer);
    PutFloats(m + kCsSpin, f.spin);
    PutFloats(m + kCsSuspComp, f.susp_comp);
    WriteU32(m + kCsTicks, static_cast<std::uint32_t>(f.ticks));
    WriteF32(m + kCsTimeScale, f.time_scale);
    PutFloats(m + kCsSuspPos, f.susp_pos);
    PutFloats(m + kCsSuspRate, f.susp_rate);
    PutVec(m + kCsAccel, f.accel);
    PutVec(m + kCsAngVel, f.ang_vel);
    m[kCsCheckpoint] = f.checkpoint;
    m[kCsLap] = static_cast<std::uint8_t>(f.lap);
    m[kCsFollowerLaps] = static_cast<std::uint8_t>(f.follower_laps);
    // Sender word is the node shifted left by 4, e.g. node 3 gives 0x30; Drive and the header both
    // rely on node = sender >> 4.
    WriteLinkHeader(b, {.id = kCarStateId, .session = session, .sender = senderNode << 4});
    return b;
}

Bytes EventBytes(std::uint32_t event, const std::vector<LinkEventItem>& items,
                 std::uint32_t senderNode, std::int32_t session)
{
    // The fixed part first, then the items and the closing word appended (one
    // sized buffer made the optimiser see writes past a zero-sized region).
    Bytes b(kEvItems);
    std::uint8_t* m = b.data();
    WriteU32(m + kEvMarker, static_cast<std::uint32_t>(kEventMarkerWord));
    WriteU16(m + kEvTag, kLinkTagWord);
    WriteU16(m + kEvNode, static_cast<std::uint16_t>(senderNode));
    WriteU32(m + kEvNumber, event);
    WriteU32(m + kEvCount, static_cast<std::uint32_t>(items.size()));
    // Each item is 8 bytes: the key as a u32, then the value's 32-bit pattern.
    for (const LinkEventItem& item : items) {
        std::array<std::uint8_t, kEvItemSize> bytes{};
        WriteU32(bytes.data(), item.key);
        WriteU32(bytes.data() + 4, static_cast<std::uint32_t>(item.value));
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    // Appends the zeroed tail after the items, so the total is kEventBaseLength plus 8 bytes per
    // item, e.g. two items give kEventBaseLength + 16.
    b.resize(b.size() + (kEventBaseLength - kEvItems));
    WriteLinkHeader(b, {.id = EventId(event), .session = session, .sender = senderNode << 4});
    return b;
}

// Each node word is preceded by the tag word; ackedSender carries the full sender word of the
// acknowledged message, while the header's sender is the acking node shifted left by 4.
Bytes AckBytes(std::uint32_t ackedNode, std::uint32_t ackingNode, std::uint32_t ackedSender,
               std::int32_t session)
{
    Bytes b(kAckLength);
    std::uint8_t* m = b.data();
    WriteU16(m + kAckAckedTag, kLinkTagWord);
    WriteU16(m + kAckAckedNode, static_cast<std::uint16_t>(ackedNode));
    WriteU16(m + kAckAckingTag, kLinkTagWord);
    WriteU16(m + kAckAckingNode, static_cast<std::uint16_t>(ackingNode));
    WriteU32(m + kAckKind, kAckKindWord);
    WriteU32(m + kAckCount, kAckCountWord);
    WriteU32(m + kAckAckedSender, ackedSender);
    WriteLinkHeader(b, {.id = kAckId, .session = session, .sender = ackingNode << 4});
    return b;
}

Bytes ObjectHitBytes(std::uint16_t itemWord, std::uint32_t car, std::uint32_t senderNode,
                     std::int32_t session)
{
    Bytes b(kObjectHitLength);
    std::uint8_t* m = b.data();
    WriteU16(m + kHitTag, kLinkTagWord);
    WriteU16(m + kHitItem, itemWord);
    m[kHitFlagsA] = 0xA0;
    WriteU32(m + kHitCar, car);
    WriteLinkHeader(b, {.id = kObjectHitId, .session = session, .sender = senderNode << 4});
    return b;
}

// A status packet has no link header: byte 0 holds the status packet type and the rest are fixed
// offsets in a zeroed 128-byte buffer.
Bytes StatusBytes(const StatusFields& f)
{
    Bytes b(kStatusLength);
    std::uint8_t* m = b.data();
    m[0] = kStatusPacketType;
    m[kStSender] = f.sender;
    WriteU32(m + kStClock, f.clock);
    WriteU32(m + kStSequence, f.sequence);
    for (int n = 0; n < 8; ++n) {
        // Each 64-bit hash takes 8 bytes, low word first, then high word.
        WriteU32(m + kStHashes + 8 * n, static_cast<std::uint32_t>(f.hashes[n]));
        WriteU32(m + kStHashes + 8 * n + 4, static_cast<std::uint32_t>(f.hashes[n] >> 32));
    }
    std::uint8_t* block = m + kStBlock;
    WriteU16(block, f.game_mode);
    block[2] = f.track;
    block[3] = f.slot_flags;
    WriteU32(block + 4, f.timer_start);
    WriteU32(block + 8, f.timer_duration);
    // start_nanos is split the same way at block bytes 16 and 20; block bytes 12 to 15 stay zero.
    WriteU32(block + 16, static_cast<std::uint32_t>(f.start_nanos));
    WriteU32(block + 20, static_cast<std::uint32_t>(f.start_nanos >> 32));
    return b;
}

// Five fixed letters, then the character '0' + node, e.g. node 2 ends in '2'.
NetAddress NodeAddress(std::uint32_t node)
{
    return {'Z', 'e', 'n', 't', 'h', static_cast<std::uint8_t>('0' + node)};
}

// A negative used means the message's size; any other value is passed as given, so it may claim
// more or fewer bytes than are carried. Only the first kFirstMessageCapacity bytes are copied, and
// the rest of the packet stays zero.
void Inject(const Bytes& message, const NetAddress& reply, int used)
{
    NetPacket packet{};
    packet.capacity = kNetPacketCapacity;
    packet.used = static_cast<std::uint16_t>(used >= 0 ? used : static_cast<int>(message.size()));
    const std::size_t carried = std::min(message.size(), kFirstMessageCapacity);
    std::copy_n(message.begin(), carried, FirstMessage(packet));
    // The destination is filled with 0xFF, and the reply address goes where the receive path reads
    // the sender's address.
    std::fill_n(packet.data.begin() + kDestOffset, kNetAddressSize, std::uint8_t{0xFF});
    std::copy(reply.begin(), reply.end(), packet.data.begin() + kReplyOffset);
    static_cast<void>(DeliverToCallback(gInjectNumber++, packet));
}

std::uint32_t SentMessage::Event() const
{
    // Returns 0 for messages shorter than an event; the id is not checked, so callers filter by Id
    // first, as SentEvents does.
    return bytes.size() >= kEventBaseLength ? ReadU32(bytes.data() + kEvNumber) : 0;
}

std::int32_t SentMessage::Session() const
{
    return bytes.size() >= kLinkHeaderSize ? ReadI32(bytes.data() + kMsgSession) : 0;
}

std::vector<LinkEventItem> SentMessage::Items() const
{
    std::vector<LinkEventItem> items;
    if (bytes.size() < kEventBaseLength) {
        return items;
    }
    const std::uint32_t count = ReadU32(bytes.data() + kEvCount);
    // Stops at the last item that fits wholly in the bytes, so a count word larger than the items
    // present yields fewer items instead of reading past the end.
    for (std::uint32_t i = 0; i < count && kEvItems + kEvItemSize * (i + 1) <= bytes.size(); ++i) {
        const std::uint8_t* item = bytes.data() + kEvItems + kEvItemSize * i;
        items.push_back({ReadU32(item), ReadI32(item + 4)});
    }
    return items;
}

LinkBus::LinkBus()
{
    Install();
}

void LinkBus::Install()
{
    // Safe to call again; it simply points the driver and gBus at this bus.
    gBus = this;
    SetNetDriver(&LinkBus::Drive);
}

LinkBus::~LinkBus()
{
    // The driver is removed before gBus is cleared, so no send can reach Drive with a null bus.
    SetNetDriver(nullptr);
    gBus = nullptr;
}

void LinkBus::AddPeer(std::uint32_t node)
{
    // New peers start with session 0 and with acknowledgements on.
    peers_.push_back({node, 0, true});
}

std::vector<SentMessage> LinkBus::SentEvents(std::uint32_t event) const
{
    std::vector<SentMessage> found;
    for (const SentMessage& m : sent_) {
        if ((m.Id() == kEventId || m.Id() == kAgreementId) && m.Event() == event) {
            found.push_back(m);
        }
    }
    return found;
}

LinkBus::Peer* LinkBus::FindPeer(std::uint32_t node)
{
    for (Peer& peer : peers_) {
        if (peer.node == node) {
            return &peer;
        }
    }
    return nullptr;
}

void LinkBus::PeerSendsEvent(std::uint32_t peer, std::uint32_t event,
                             const std::vector<LinkEventItem>& items)
{
    const Peer* p = FindPeer(peer);
    // These three events always go with session 0, as does any event from a node that was never
    // added with AddPeer.
    const bool broadcast =
        event == kViewChange || event == kGroupProposal || event == kRaceSettings;
    PeerSends(peer, EventBytes(event, items, peer, broadcast || p == nullptr ? 0 : p->session));
}

void LinkBus::PeerSends(std::uint32_t peer, const Bytes& message)
{
    Inject(message, NodeAddress(peer));
}

void LinkBus::SetPeerSession(std::uint32_t peer, std::int32_t session)
{
    if (Peer* p = FindPeer(peer)) {
        p->session = session;
    }
}

void LinkBus::SetPeerAcks(std::uint32_t peer, bool acks)
{
    if (Peer* p = FindPeer(peer)) {
        p->acks = acks;
    }
}

void LinkBus::Pump()
{
    std::vector<Bytes> acks;
    std::vector<std::uint32_t> ackers;
    // The queues are swapped out first. Injecting an ack can make the real node send, and Drive
    // then queues fresh acks into the new vectors, which wait for the next Pump instead of growing
    // the list being walked.
    acks.swap(pendingAcks_);
    ackers.swap(pendingAckers_);
    // acks and ackers are parallel lists: entry i is delivered with the reply address of the peer
    // that owes it.
    for (std::size_t i = 0; i < acks.size(); ++i) {
        ++acksSent_;
        Inject(acks[i], NodeAddress(ackers[i]));
    }
}

std::uint32_t LinkBus::Drive(std::uint32_t number, NetPacket& packet)
{
    LinkBus& bus = *gBus;
    // Game code sends only under the simulation mutex once one is published;
    // checked here so that every build type catches a send outside it.
    if (gSimulationMutex != nullptr && !SimulationMutexHeldHere()) {
        ADD_FAILURE() << "a link message was sent without the simulation mutex";
    }
    // Records at most kFirstMessageCapacity bytes, however large packet.used is.
    const std::size_t used = std::min<std::size_t>(packet.used, kFirstMessageCapacity);
    SentMessage sent{};
    std::copy_n(packet.data.begin() + kDestOffset, kNetAddressSize, sent.dest.begin());
    sent.bytes.assign(FirstMessage(packet), FirstMessage(packet) + used);
    const bool link = used >= kLinkHeaderSize && sent.bytes[kMsgType] == kLinkMessageType;
    // Only link messages other than acks are acknowledged, so acks never produce further acks;
    // status packets are recorded but never acknowledged. Each peer with acks on queues one ack,
    // e.g. sender word 0x30 gives an ack for node 3 carrying that peer's session.
    if (link && sent.Id() != kAckId) {
        const std::uint32_t sender = ReadU32(sent.bytes.data() + kMsgSender);
        for (const Peer& peer : bus.peers_) {
            if (peer.acks) {
                bus.pendingAcks_.push_back(AckBytes(sender >> 4, peer.node, sender, peer.session));
                bus.pendingAckers_.push_back(peer.node);
            }
        }
    }
    bus.sent_.push_back(std::move(sent));
    // The packet is passed on, so the real node's own filter also receives what it sent.
    return DeliverToCallback(number, packet);
}

// bus may be null; Frame then never pumps, and peer acknowledgements are never delivered.
LinkDriver::LinkDriver(RaceClock& clock, LinkBus* bus, int frameMs)
    : clock_(clock), bus_(bus), frameMs_(frameMs)
{
}

LinkDriver::~LinkDriver() = default;

namespace {

// The driver's mutex is the simulation mutex while it runs link code, so the
// link's check that it runs under the mutex holds there.
class DriverLock
{
public:
    // SimulationLock takes the mutex before the pointer is published; the destructor body clears
    // the pointer before the lock_ member is destroyed, so it is null before the mutex is
    // released.
    explicit DriverLock(std::mutex& mutex) : lock_(mutex) { gSimulationMutex = &mutex; }
    ~DriverLock() { gSimulationMutex = nullptr; }
    DriverLock(const DriverLock&) = delete;
    DriverLock& operator=(const DriverLock&) = delete;

private:
    SimulationLock lock_;
};

} // namespace

// The caller must hold the simulation mutex; the drain here is passed true, while Frame passes
// false.
void RunLinkTick()
{
    UpdateLinkStatus();
    static_cast<void>(UpdateLinkGroup(2, -1));
    BroadcastRaceSettings();
    static_cast<void>(ProcessLinkMessages(true));
}

void LinkDriver::Tick()
{
    DriverLock lock(mutex_);
    RunLinkTick();
}

void LinkDriver::Frame()
{
    // Pumps before the drain, so acknowledgements owed since the last frame are in the inbox when
    // this frame's drain runs; the hook runs last and sees the drained state.
    DriverLock lock(mutex_);
    if (bus_ != nullptr) {
        bus_->Pump();
    }
    static_cast<void>(ProcessLinkMessages(false));
    if (hook_) {
        hook_();
    }
}

void LinkDriver::Run(std::int64_t ms)
{
    constexpr std::int64_t kTickMs = 5;
    // Runs whole 5 ms ticks, so ms is rounded up, e.g. Run(12) advances 15 ms in three ticks.
    for (std::int64_t t = 0; t < ms; t += kTickMs) {
        clock_.AdvanceMs(kTickMs);
        Tick();
        // sinceFrame_ carries over between Run calls. Resetting it to 0 drops the remainder, so
        // with frameMs 16 a frame runs every fourth tick (20 ms), since three ticks make only 15.
        sinceFrame_ += kTickMs;
        if (sinceFrame_ >= frameMs_) {
            sinceFrame_ = 0;
            Frame();
        }
    }
}

void StartLink(std::uint8_t local)
{
    // The local slot is set before the reset and InitLink, which run for that node.
    // ResetLinkModules leaves the net driver alone, so an installed bus keeps receiving sends.
    gLocalSlot = local;
    ResetLinkModules();
    InitLink();
    static_cast<void>(UpdateLinkGroup(0, 0));
}

} // namespace cvn::test
