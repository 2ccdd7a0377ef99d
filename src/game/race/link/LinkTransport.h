#pragma once
// The linked cabinets' packet driver: allocate a packet, send it to a six-byte
// node address, free a chain, and a receive callback that the driver offers
// each packet to and then delivers it through. The driver behind SendPacket is
// one replaceable seam: the loopback hands every packet straight back to the
// callback of this process, on the sending thread, before SendPacket returns
// (no network is touched); tests install a bus of scripted peers instead.
//
// Kept from the arcade: only the first packet of a chain is copied to the
// receiver; continuation packets never arrive.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvn {

inline constexpr std::size_t kNetAddressSize = 6;
using NetAddress = std::array<std::uint8_t, kNetAddressSize>;

// Bytes of one packet's data area (from packet byte 24 on).
inline constexpr std::uint16_t kNetPacketCapacity = 256;
// In the data area: the destination and reply addresses, then the message of
// a first packet, which begins at packet byte 40.
inline constexpr std::size_t kDestOffset = 0;
inline constexpr std::size_t kReplyOffset = 6;
inline constexpr std::size_t kFirstMessageOffset = 16;
inline constexpr std::size_t kFirstMessageCapacity = kNetPacketCapacity - kFirstMessageOffset;

// One 280-byte packet block: the chain link, its own address, the sizes and
// the 256-byte data area. A continuation packet's message bytes start at data
// byte 0, over the address fields.
struct NetPacket
{
    NetPacket* next;
    NetPacket* self;
    std::uint16_t capacity;
    std::uint16_t used;
    // 16 in the first packet of a message being sent, 0 in continuation
    // packets and in every received packet.
    std::uint16_t data_offset;
    std::array<std::uint8_t, kNetPacketCapacity> data;
};

// The message bytes of a first packet (240 of them).
[[nodiscard]] inline std::uint8_t* FirstMessage(NetPacket& packet)
{
    return packet.data.data() + kFirstMessageOffset;
}
[[nodiscard]] inline const std::uint8_t* FirstMessage(const NetPacket& packet)
{
    return packet.data.data() + kFirstMessageOffset;
}

// Results of the driver calls.
inline constexpr std::uint32_t kNetOk = 1;
inline constexpr std::uint32_t kNetSent = 3;
inline constexpr std::uint32_t kNetAccept = 4;
inline constexpr std::uint32_t kNetBadCall = 256;
inline constexpr std::uint32_t kNetHandle = 1;

// Receive callback operations.
inline constexpr std::int32_t kNetOffer = 0;
inline constexpr std::int32_t kNetDeliver = 1;
inline constexpr std::int32_t kNetFree = 2;

// The receive callback: (operation, handle, packet number, used, fifth,
// sixth, seventh) -> code. Offer: fifth is the registered value, sixth the
// offered message bytes, seventh where to store a newly allocated receive
// packet; 4 accepts. Deliver: fifth is the filled receive packet, now the
// callback's. Free: fifth a result code, sixth a packet handed back.
using NetCallback = std::int32_t (*)(std::int32_t operation, std::uint32_t handle,
                                     std::uint32_t number, std::uint32_t used, std::uintptr_t fifth,
                                     std::uintptr_t sixth, std::uintptr_t seventh);

// The driver behind SendPacket, after the addresses are written. The
// loopback is the default; a test bus replaces it.
using NetDriver = std::uint32_t (*)(std::uint32_t number, NetPacket& packet);

std::uint32_t NetInit();
// Stores the callback and its value; returns the transport handle 1.
std::uint32_t RegisterNetCallback(NetCallback callback, std::uint32_t value);
std::uint32_t NetOpenChannel(std::uint32_t handle, std::uint32_t channel,
                             const NetAddress& address);
// One zero-filled packet in out (1); 0 and null when length is above 256.
std::uint32_t AllocPacket(NetPacket** out, std::uint32_t length);
// 1 when a packet was freed, 256 for null.
std::uint32_t FreePacketChain(NetPacket* packet);
// "Zenth" and the digit of node n; another handle leaves out unchanged.
void MakeNodeAddress(std::uint32_t handle, std::uint32_t n, NetAddress& out);
// Writes the addresses and runs the driver; 256 for a handle other than 1.
std::uint32_t SendPacket(std::uint32_t handle, const NetAddress& address, NetPacket& packet);
// The status layer's change test: bytes XORed into 01..08 by position mod 8.
[[nodiscard]] std::uint64_t FoldHash8(const std::uint8_t* bytes, std::size_t length);
// The link layer's error hook: does nothing but count (codes -3, -6, -7, -8,
// and handler results).
void LinkReportError(std::int32_t code, std::int32_t value, std::int32_t place);

// The loopback: offers the first packet to the registered callback with the
// given reply address, copies its data area into the receive packet and
// delivers it. Returns 3.
std::uint32_t DeliverToCallback(std::uint32_t number, const NetPacket& packet);

// The reply address the loopback writes into every sent packet.
[[nodiscard]] const NetAddress& LoopbackReplyAddress();

// Replaces the driver (null: the loopback again).
void SetNetDriver(NetDriver driver);

// Packets allocated and not yet freed; errors reported.
[[nodiscard]] std::int64_t LivePacketCount();
[[nodiscard]] std::uint64_t LinkErrorCount();

// Callback, driver, packet number and error count back to their start (live
// packets stay counted: a leak must show).
void ResetNetTransport();

} // namespace cvn
