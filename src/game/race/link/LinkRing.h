#pragma once
// A ring of received packets: 256 places, at most 255 packets. The link takes
// no lock of its own: every push and pop runs under the simulation mutex.

#include <array>
#include <cstdint>

namespace cvn {

struct NetPacket;

inline constexpr std::uint32_t kLinkRingSize = 256;
// The most packets one ring holds.
inline constexpr std::uint32_t kLinkRingCapacity = kLinkRingSize - 1;

struct LinkRing
{
    std::array<NetPacket*, kLinkRingSize> packets;
    std::uint32_t read;
    std::uint32_t write;
};

// 0 when stored, 1 when the ring was full (the packet stays the caller's).
[[nodiscard]] std::int32_t RingPush(LinkRing& ring, NetPacket* packet);
// 0 with the oldest packet in out, 1 when the ring is empty.
[[nodiscard]] std::int32_t RingPop(LinkRing& ring, NetPacket*& out);
// Frees every queued packet and empties the ring.
void ClearRing(LinkRing& ring);
[[nodiscard]] std::uint32_t RingCount(const LinkRing& ring);

} // namespace cvn
