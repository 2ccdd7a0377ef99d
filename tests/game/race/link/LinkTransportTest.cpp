/*
 * Tests the loopback packet transport directly. A registered callback sees the offer and deliver
 * operations, and Recorder allocates the receiving packet and copies its first message. The tests
 * check SendPacket's return codes for an unknown handle, an accepted offer and a refused offer.
 * They also cover packet allocation, chain freeing, live counts, node addresses and FoldHash8.
 */
#include "game/race/link/LinkTransport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace cvn {
namespace {

struct Received
{
    std::vector<std::int32_t> operations;
    std::vector<std::uint8_t> message;
    std::uint16_t used = 0;
};
Received gReceived;

// On kNetOffer it allocates a receive packet through the pointer passed as seventh and accepts. On
// any other operation it treats fifth as the delivered packet, copies kFirstMessageCapacity bytes
// from its first message whatever used says, and frees the chain.
std::int32_t Recorder(std::int32_t operation, std::uint32_t, std::uint32_t, std::uint32_t,
                      std::uintptr_t fifth, std::uintptr_t, std::uintptr_t seventh)
{
    gReceived.operations.push_back(operation);
    if (operation == kNetOffer) {
        auto** out = reinterpret_cast<NetPacket**>(seventh);
        static_cast<void>(AllocPacket(out, kNetPacketCapacity));
        return static_cast<std::int32_t>(kNetAccept);
    }
    auto* packet = reinterpret_cast<NetPacket*>(fifth);
    gReceived.used = packet->used;
    gReceived.message.assign(FirstMessage(*packet), FirstMessage(*packet) + kFirstMessageCapacity);
    static_cast<void>(FreePacketChain(packet));
    return 1;
}

class LinkTransportTest : public testing::Test
{
protected:
    // The transport is reset both before and after each test, so a callback registered in one test
    // never reaches the next.
    LinkTransportTest()
    {
        ResetNetTransport();
        gReceived = {};
    }
    ~LinkTransportTest() override { ResetNetTransport(); }
};

TEST_F(LinkTransportTest, OtherHandleSendsNothing)
{
    static_cast<void>(RegisterNetCallback(Recorder, 20));
    NetPacket packet{};
    NetAddress address{};
    // Handle 2 returns 256 and never calls the callback.
    EXPECT_EQ(SendPacket(2, address, packet), 256u);
    EXPECT_TRUE(gReceived.operations.empty());
    // An unknown handle leaves an address alone.
    MakeNodeAddress(2, 3, address);
    EXPECT_EQ(address, NetAddress{});
    MakeNodeAddress(1, 3, address);
    EXPECT_EQ(address, (NetAddress{'Z', 'e', 'n', 't', 'h', '3'}));
}

TEST_F(LinkTransportTest, OnlyTheFirstPacketOfAChainArrives)
{
    static_cast<void>(RegisterNetCallback(Recorder, 20));
    const std::int64_t live = LivePacketCount();
    NetPacket* first = nullptr;
    NetPacket* second = nullptr;
    ASSERT_EQ(AllocPacket(&first, 256), 1u);
    ASSERT_EQ(AllocPacket(&second, 256), 1u);
    EXPECT_EQ(first->capacity, 256);
    EXPECT_EQ(first->self, first);
    // The second packet is chained to the first with different contents, but only the first
    // packet's message is delivered.
    first->next = second;
    first->used = 240;
    for (std::size_t i = 0; i < kFirstMessageCapacity; ++i) {
        FirstMessage(*first)[i] = static_cast<std::uint8_t>(i);
    }
    second->data.fill(0xEE);
    second->used = 100;
    const NetAddress broadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SendPacket(1, broadcast, *first), 3u);
    EXPECT_EQ(gReceived.operations, (std::vector<std::int32_t>{kNetOffer, kNetDeliver}));
    EXPECT_EQ(gReceived.used, 240);
    ASSERT_EQ(gReceived.message.size(), 240u);
    for (std::size_t i = 0; i < gReceived.message.size(); ++i) {
        ASSERT_EQ(gReceived.message[i], static_cast<std::uint8_t>(i)) << i;
    }
    // The reply address the loopback writes: 0x78563412 then 43920.
    EXPECT_EQ(first->data[6], 0x12);
    EXPECT_EQ(first->data[11], 0xAB);
    EXPECT_EQ(FreePacketChain(first), 1u);
    // A null chain returns 256.
    EXPECT_EQ(FreePacketChain(nullptr), 256u);
    // Both packets of the chain are freed, so the live count returns to where it started.
    EXPECT_EQ(LivePacketCount(), live);
}

TEST_F(LinkTransportTest, RefusedOfferAndOversizedAllocation)
{
    static_cast<void>(RegisterNetCallback(
        [](std::int32_t op, std::uint32_t, std::uint32_t, std::uint32_t, std::uintptr_t,
           std::uintptr_t, std::uintptr_t) {
            gReceived.operations.push_back(op);
            // Answering the offer with 3 refuses it. SendPacket returns that 3, and no delivery
            // follows.
            return 3;
        },
        20));
    NetPacket packet{};
    EXPECT_EQ(SendPacket(1, NetAddress{}, packet), 3u);
    EXPECT_EQ(gReceived.operations, (std::vector<std::int32_t>{kNetOffer}));

    // The pointer starts non-null so the check can show it is cleared to nullptr. 257 is one more
    // than the 256 allocated above.
    NetPacket* big = reinterpret_cast<NetPacket*>(1);
    EXPECT_EQ(AllocPacket(&big, 257), 0u);
    EXPECT_EQ(big, nullptr);
}

TEST_F(LinkTransportTest, FoldHash)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // Both expectations fit bytes starting at 1..8, with each input XORed in at index mod 8. 'a'
    // (0x61) ^ 0x01 gives 0x60, and the ninth byte gives 0x01 ^ 0x10 = 0x11.
    EXPECT_EQ(FoldHash8(abc, 3), 0x0807060504606060ull);
    // A ninth byte folds into position 0 again.
    const std::uint8_t nine[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    EXPECT_EQ(FoldHash8(nine, 9), 0x0807060504030211ull);
    // A null pointer or a zero length gives 0.
    EXPECT_EQ(FoldHash8(nullptr, 5), 0u);
    EXPECT_EQ(FoldHash8(abc, 0), 0u);
}

} // namespace
} // namespace cvn
