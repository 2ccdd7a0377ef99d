/*
 * Keeps a fixed ring of packet pointers in which one place always stays empty, so read equal to
 * write means empty and write one behind read means full. The count is the wrapped distance
 * between the two indices.
 */
#include "game/race/link/LinkRing.h"

#include "game/race/link/LinkTransport.h"

namespace cvn {

std::int32_t RingPush(LinkRing& ring, NetPacket* packet)
{
    std::uint32_t next = ring.write + 1;
    if (next >= kLinkRingSize) {
        next = 0;
    }
    // Storing here would make write equal read, which would read as an empty ring.
    if (next == ring.read) {
        return 1;
    }
    ring.packets[ring.write] = packet;
    ring.write = next;
    return 0;
}

std::int32_t RingPop(LinkRing& ring, NetPacket*& out)
{
    if (ring.read == ring.write) {
        out = nullptr;
        return 1;
    }
    out = ring.packets[ring.read];
    ring.packets[ring.read] = nullptr;
    ring.read = ring.read + 1 >= kLinkRingSize ? 0 : ring.read + 1;
    return 0;
}

void ClearRing(LinkRing& ring)
{
    NetPacket* packet = nullptr;
    while (RingPop(ring, packet) == 0) {
        static_cast<void>(FreePacketChain(packet));
    }
    // Popping first frees each queued chain, and then the indices and every slot go back to zero.
    ring = LinkRing{};
}

std::uint32_t RingCount(const LinkRing& ring)
{
    return (ring.write + kLinkRingSize - ring.read) % kLinkRingSize;
}

} // namespace cvn
