#pragma once
// The message layer of the linked cabinets: every cabinet ("node" 0..7, its
// car slot) sends typed messages through the packet driver: car states,
// link events, acknowledgements and object hits. The driver's receive
// callback is the filter here; it queues accepted messages into two rings,
// car states for the simulation tick and everything else for the game
// update, which run their handlers.
//
// Kept from the arcade: a node's own messages come back to it through the
// loopback and are handled like any other node's, except its car states.
// Changed on purpose: every received packet is checked whole at the offer
// (sizes, header length, id; the handlers check the rest) and a bad one is
// dropped and counted, never half applied.

#include "game/race/link/LinkRing.h"
#include "game/race/link/LinkTransport.h"

#include <cstdint>
#include <span>

namespace cvn {

inline constexpr std::int32_t kOfferRejected = 3;

// No packet could be had.
inline constexpr std::int32_t kAllocFailed = -3;

extern std::int32_t gLinkSession;
// Where this node's messages go; set by SetLinkDestination.
extern NetAddress gLinkDestination;
// Six 0xFF bytes. Messages sent to this object (not to gLinkDestination
// holding the same bytes) carry session 0.
extern NetAddress gBroadcastAddress;
extern LinkRing gMessageRing;
extern LinkRing gCarStateRing;
// A race settings event (275) was delivered since the game flow last cleared it.
extern std::uint8_t gRaceSettingsSeen;
extern std::uint8_t gLinkReady;

struct LinkCounters
{
    std::uint32_t sent;
    std::uint32_t rejected;
    std::uint32_t queued;
    std::uint32_t settings_latched;
};
[[nodiscard]] const LinkCounters& GetLinkCounters();

// Once at game initialisation: the status layer, the rings, the handlers, the
// callback and the session.
void InitLink();
// 255: the broadcast address; else the address of that group's node number.
void SetLinkDestination(std::uint32_t group);

// Sends a whole message whose first 16 bytes are left for the header; 0, or
// -3 when no packet could be had, -7 when the send or free failed.
std::int32_t SendLinkMessage(std::span<const std::uint8_t> message, std::uint8_t id,
                             const NetAddress& address);
// Sends a packet the caller has filled from message byte 16 on; the packet is
// freed here.
std::int32_t SendLinkMessage(NetPacket* packet, std::uint16_t length, std::uint8_t id,
                             const NetAddress& address);

void SendLinkAck(const NetAddress& address, std::uint32_t ackedNode, std::uint32_t ackedSender);
// To gLinkDestination: a world item hit, acted on when it comes back.
std::int32_t SendObjectHit(std::uint16_t itemWord, std::uint32_t flags, std::uint32_t car,
                           std::uint32_t value);

// The driver's receive callback.
std::int32_t FilterLinkPacket(std::int32_t operation, std::uint32_t handle, std::uint32_t number,
                              std::uint32_t used, std::uintptr_t fifth, std::uintptr_t sixth,
                              std::uintptr_t seventh);

// Drains the car-state ring (true, simulation tick: the newest state of each
// slot) or the message ring (false, game update); at most one ring's worth
// per call. The last non-zero handler result.
std::int32_t ProcessLinkMessages(bool carStates);

// Handlers (the message and its checked header length).
std::int32_t OnLinkAck(const std::uint8_t* message, std::uint16_t length);
std::int32_t OnObjectHit(const std::uint8_t* message, std::uint16_t length);

// The sender node of a message (its sender word >> 4).
[[nodiscard]] std::uint32_t MessageSenderNode(const std::uint8_t* message);

// Rings emptied (their packets freed), counters, session, latch and the
// handlers' state back to start; the link is not ready (for tests and resets).
void ResetLinkMessages();

} // namespace cvn
