/*
 * Implements the loopback packet driver. Packets are zero-filled heap blocks, counted while they
 * are live. SendPacket stamps the destination and the fixed reply address into the data area and
 * numbers each send. It then hands the packet to the installed driver, or to DeliverToCallback,
 * which calls the registered callback twice: first an offer that may return a receive packet, then
 * a deliver that gives that packet to the callback. The error counter and the byte-fold hash used
 * by the status layer sit alongside.
 */
#include "game/race/link/LinkTransport.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace cvn {
namespace {

constexpr std::uint32_t kFirstPacketNumber = 255;
constexpr std::uint8_t kMakerWord[] = {'Z', 'e', 'n', 't', 'h'};
// 0x78563412 then 43920, little-endian.
constexpr NetAddress kReplyAddress = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB};
constexpr std::uint32_t kFailed = 0;
constexpr std::uint32_t kHashStart = 0x04030201;
constexpr std::uint32_t kHashStartHigh = 0x08070605;

NetCallback gCallback = nullptr;
std::uint32_t gCallbackValue = 0;
std::uint32_t gPacketNumber = kFirstPacketNumber;
NetDriver gDriver = nullptr;
std::atomic<std::int64_t> gLivePackets{0};
std::atomic<std::uint64_t> gErrors{0};

} // namespace

std::uint32_t NetInit()
{
    return kNetOk;
}

std::uint32_t RegisterNetCallback(NetCallback callback, std::uint32_t value)
{
    gCallback = callback;
    gCallbackValue = value;
    return kNetHandle;
}

std::uint32_t NetOpenChannel(std::uint32_t, std::uint32_t, const NetAddress&)
{
    return kNetOk;
}

// Length is only checked against the 256-byte area: every packet gets the full capacity and starts
// with a null next link, used 0 and a data_offset of 0.
std::uint32_t AllocPacket(NetPacket** out, std::uint32_t length)
{
    *out = nullptr;
    if (length > kNetPacketCapacity) {
        return kFailed;
    }
    auto* packet = new (std::nothrow) NetPacket{};
    if (packet == nullptr) {
        return kFailed;
    }
    packet->self = packet;
    packet->capacity = kNetPacketCapacity;
    gLivePackets.fetch_add(1, std::memory_order_relaxed);
    *out = packet;
    return kNetOk;
}

// Walks the next links, deleting and uncounting each packet, so every packet of the chain must
// have come from AllocPacket.
std::uint32_t FreePacketChain(NetPacket* packet)
{
    if (packet == nullptr) {
        return kNetBadCall;
    }
    while (packet != nullptr) {
        NetPacket* next = packet->next;
        delete packet;
        gLivePackets.fetch_sub(1, std::memory_order_relaxed);
        packet = next;
    }
    return kNetOk;
}

void MakeNodeAddress(std::uint32_t handle, std::uint32_t n, NetAddress& out)
{
    if (handle != kNetHandle) {
        return;
    }
    std::copy(std::begin(kMakerWord), std::end(kMakerWord), out.begin());
    // Byte 5 is the character '0' plus n; for example, node 2 gives the digit '2'.
    out[5] = static_cast<std::uint8_t>('0' + n);
}

std::uint32_t SendPacket(std::uint32_t handle, const NetAddress& address, NetPacket& packet)
{
    if (handle != kNetHandle) {
        return kNetBadCall;
    }
    // The number is taken before the driver runs, so a send the receiver refuses still uses one
    // up. The first send after a reset is 255 and the next is 256.
    const std::uint32_t number = gPacketNumber++;
    std::copy(address.begin(), address.end(), packet.data.begin() + kDestOffset);
    std::copy(kReplyAddress.begin(), kReplyAddress.end(), packet.data.begin() + kReplyOffset);
    return gDriver != nullptr ? gDriver(number, packet) : DeliverToCallback(number, packet);
}

std::uint32_t DeliverToCallback(std::uint32_t number, const NetPacket& packet)
{
    if (gCallback == nullptr) {
        return kNetSent;
    }
    NetPacket* received = nullptr;
    // The offer passes the message bytes that follow the address fields. A callback accepts by
    // returning 4 and writing a receive packet pointer through the seventh argument.
    const std::int32_t offer = gCallback(kNetOffer, kNetHandle, number, packet.used, gCallbackValue,
                                         reinterpret_cast<std::uintptr_t>(FirstMessage(packet)),
                                         reinterpret_cast<std::uintptr_t>(&received));
    // Any other answer ends the send with 3 and nothing delivered. The sender's packet is never
    // freed here, so the caller still owns it on every path.
    if (offer != static_cast<std::int32_t>(kNetAccept) || received == nullptr) {
        return kNetSent;
    }
    received->capacity = packet.capacity;
    received->used = packet.used;
    // The receive packet's data_offset is 0: the whole data area is copied.
    const std::size_t from = std::min<std::size_t>(received->data_offset, kNetPacketCapacity);
    std::copy(packet.data.begin() + static_cast<std::ptrdiff_t>(from), packet.data.end(),
              received->data.begin());
    // The deliver call passes ownership of the filled receive packet. Its return value is not
    // looked at.
    gCallback(kNetDeliver, kNetHandle, number, packet.used,
              reinterpret_cast<std::uintptr_t>(received), 0, 0);
    return kNetSent;
}

std::uint64_t FoldHash8(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0) {
        return 0;
    }
    // For the single byte 0xFF the result is 0x08070605040302FE: only the low byte changes. Null
    // or empty input gives 0.
    std::uint64_t fold = (static_cast<std::uint64_t>(kHashStartHigh) << 32) | kHashStart;
    for (std::size_t k = 0; k < length; ++k) {
        fold ^= static_cast<std::uint64_t>(bytes[k]) << (8 * (k % 8));
    }
    return fold;
}

void LinkReportError(std::int32_t, std::int32_t, std::int32_t)
{
    // The code, value and place arguments are dropped; only the count is kept.
    gErrors.fetch_add(1, std::memory_order_relaxed);
}

const NetAddress& LoopbackReplyAddress()
{
    return kReplyAddress;
}

void SetNetDriver(NetDriver driver)
{
    gDriver = driver;
}

std::int64_t LivePacketCount()
{
    return gLivePackets.load(std::memory_order_relaxed);
}

std::uint64_t LinkErrorCount()
{
    return gErrors.load(std::memory_order_relaxed);
}

void ResetNetTransport()
{
    gCallback = nullptr;
    gCallbackValue = 0;
    gPacketNumber = kFirstPacketNumber;
    gDriver = nullptr;
    gErrors.store(0, std::memory_order_relaxed);
}

} // namespace cvn
