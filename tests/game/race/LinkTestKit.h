#pragma once
// Test kit for the linked cabinets (no sockets: the link's packet driver is
// replaced in process).
//
// - Writers: the bytes of every link message (car state, acknowledgement,
//   every link event, object hit) and of node status packets, with a header
//   whose every field a test may set.
// - Inject: offers any bytes as any node to the real node's receive filter,
//   exactly as the driver would (offer, copy, deliver), with a chosen
//   `used` and reply address.
// - LinkBus: the real node of this process (game state is global, so one
//   per process) joined with scripted peers. Every packet the real node
//   sends reaches its own filter, as the loopback does, and every peer's
//   inbox; peers send with their own sender, tag, session and reply address,
//   and acknowledge what they receive (delivered at the next Pump).
// - LinkDriver: runs the link as the game does on a set clock: the tick's
//   link calls every 5 ms and the game update's drain once per frame, both
//   under the simulation mutex, with a per-frame hook for the select screens.
//
// LivePacketCount() (link/LinkTransport.h) counts packets not yet freed.

#include "game/race/link/LinkItems.h"
#include "game/race/link/LinkTransport.h"

#include "RaceTestSupport.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace cvn::test {

using Bytes = std::vector<std::uint8_t>;

struct LinkHeader
{
    std::uint8_t type = 24;
    std::uint8_t id = 21;
    // 0: the message's own size.
    std::uint16_t length = 0;
    std::int32_t session = 0;
    std::uint32_t sender = 0;
    std::int32_t sender_time = 0;
};

// Writes the header into the first 16 bytes (length 0 takes bytes.size()).
void WriteLinkHeader(Bytes& bytes, const LinkHeader& header);

// The fields of a car-state message (the CarState link names).
struct CarStateFields
{
    std::uint16_t slot = 0;
    Vec3 vel{};
    Vec3 pos{};
    Quaternion quat{1.0f, 0.0f, 0.0f, 0.0f};
    std::int16_t engine = 0;
    std::int16_t tach = 0;
    std::uint32_t state_bits = 0;
    std::uint32_t link_bits = 0;
    float steer = 0.0f;
    float spin[4] = {};
    float susp_comp[4] = {};
    std::int32_t ticks = 0;
    float time_scale = 1.0f;
    float susp_pos[4] = {};
    float susp_rate[4] = {};
    Vec3 accel{};
    Vec3 ang_vel{};
    std::uint8_t checkpoint = 0;
    std::int8_t lap = 0;
    std::int8_t follower_laps = 0;
};

// A 180-byte car state sent by node sender (header sender word = node << 4).
Bytes CarStateBytes(const CarStateFields& fields, std::uint32_t senderNode,
                    std::int32_t session = 0);
// A link event as SendLinkEvent writes it; id 22 for 274 and 275.
Bytes EventBytes(std::uint32_t event, const std::vector<LinkEventItem>& items,
                 std::uint32_t senderNode, std::int32_t session = 0);
Bytes AckBytes(std::uint32_t ackedNode, std::uint32_t ackingNode, std::uint32_t ackedSender,
               std::int32_t session = 0);
Bytes ObjectHitBytes(std::uint16_t itemWord, std::uint32_t car, std::uint32_t senderNode,
                     std::int32_t session = 0);

struct StatusFields
{
    std::uint8_t sender = 0;
    std::uint32_t clock = 0;
    std::uint32_t sequence = 2;
    std::uint64_t hashes[8] = {};
    std::uint16_t game_mode = 0;
    std::uint8_t track = 0;
    std::uint8_t slot_flags = 0;
    std::uint32_t timer_start = 0;
    std::uint32_t timer_duration = 0;
    std::uint64_t start_nanos = 0;
};
// A 128-byte node status packet's message.
Bytes StatusBytes(const StatusFields& fields);

// The address of node n ("Zenth" and its digit).
NetAddress NodeAddress(std::uint32_t node);

// Offers the bytes to the receive filter as the driver does; used is the
// bytes' size unless given (at most 240 bytes are carried).
void Inject(const Bytes& message, const NetAddress& reply = NodeAddress(1), int used = -1);

// One message the real node sent, as a peer received it.
struct SentMessage
{
    NetAddress dest;
    Bytes bytes;

    [[nodiscard]] std::uint8_t Id() const { return bytes.size() > 1 ? bytes[1] : 0; }
    [[nodiscard]] std::uint32_t Event() const;
    [[nodiscard]] std::int32_t Session() const;
    [[nodiscard]] std::vector<LinkEventItem> Items() const;
};

class LinkBus
{
public:
    // Installs itself as the packet driver; the real node is gLocalSlot.
    LinkBus();
    ~LinkBus();
    LinkBus(const LinkBus&) = delete;
    LinkBus& operator=(const LinkBus&) = delete;

    // Installs the bus as the packet driver again (after a transport reset).
    void Install();

    // A scripted peer with its node number (also its sender word >> 4).
    void AddPeer(std::uint32_t node);
    // What the real node sent, in order (every peer gets the same).
    [[nodiscard]] const std::vector<SentMessage>& Sent() const { return sent_; }
    // The events of one number the real node sent.
    [[nodiscard]] std::vector<SentMessage> SentEvents(std::uint32_t event) const;
    void ClearSent() { sent_.clear(); }

    // A peer sends an event: to the race group (its session) or, for 270, 274
    // and 275, broadcast (session 0).
    void PeerSendsEvent(std::uint32_t peer, std::uint32_t event,
                        const std::vector<LinkEventItem>& items);
    void PeerSends(std::uint32_t peer, const Bytes& message);
    // The peer's session word (its gLinkSession).
    void SetPeerSession(std::uint32_t peer, std::int32_t session);
    // Whether the peer acknowledges what it receives (on by default).
    void SetPeerAcks(std::uint32_t peer, bool acks);
    // Delivers the acknowledgements the peers owe.
    void Pump();
    [[nodiscard]] std::uint32_t AcksSent() const { return acksSent_; }

private:
    struct Peer
    {
        std::uint32_t node;
        std::int32_t session;
        bool acks;
    };
    static std::uint32_t Drive(std::uint32_t number, NetPacket& packet);
    Peer* FindPeer(std::uint32_t node);

    std::vector<Peer> peers_;
    std::vector<SentMessage> sent_;
    std::vector<Bytes> pendingAcks_;
    std::vector<std::uint32_t> pendingAckers_;
    std::uint32_t acksSent_ = 0;
};

// Runs the link on a RaceClock: every 5 ms the tick's link calls (status,
// group agreement, race settings, car-state drain), every frame the message
// drain and then the frame hook; each under the driver's mutex, published as
// the simulation mutex while it runs.
class LinkDriver
{
public:
    explicit LinkDriver(RaceClock& clock, LinkBus* bus = nullptr, int frameMs = 16);
    ~LinkDriver();
    LinkDriver(const LinkDriver&) = delete;
    LinkDriver& operator=(const LinkDriver&) = delete;

    void SetFrameHook(std::function<void()> hook) { hook_ = std::move(hook); }
    // Runs the link for ms of the clock.
    void Run(std::int64_t ms);
    // One message drain and frame hook now (under the mutex).
    void Frame();
    // One tick's link calls now (under the mutex).
    void Tick();
    [[nodiscard]] std::mutex& Mutex() { return mutex_; }

private:
    RaceClock& clock_;
    LinkBus* bus_;
    int frameMs_;
    std::int64_t sinceFrame_ = 0;
    std::function<void()> hook_;
    std::mutex mutex_;
};

// The link calls of one simulation tick (status, group agreement, race
// settings, car-state drain); the caller holds the simulation mutex.
void RunLinkTick();

// Every link module reset and InitLink run for node local (the group reset
// with op 0 too); the world-item stand-in cleared. An installed bus stays.
void StartLink(std::uint8_t local);

} // namespace cvn::test
