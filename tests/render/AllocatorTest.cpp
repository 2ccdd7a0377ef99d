// The memory layer on a real device, under the validation layer.
#include "GpuTestEnvironment.h"

#include "render/VkeBuffer.h"

#include <thread>

namespace cvn {
namespace {

using MP = vk::MemoryPropertyFlagBits;
using BU = vk::BufferUsageFlagBits;

class AllocatorTest : public test::GpuTest
{
protected:
    void SetUp() override { StartGpu(); }
};

TEST_F(AllocatorTest, EveryBufferKindCreatesMapsAndFlushes)
{
    struct Kind
    {
        const char* name;
        vk::BufferUsageFlags usage;
        vk::MemoryPropertyFlags properties;
        AllocationFlags flags;
    };
    const Kind kinds[] = {
        {"uniform", BU::eUniformBuffer, MP::eHostVisible,
         AllocationMapped | AllocationHostSequentialWrite},
        {"staging", BU::eTransferSrc, MP::eHostVisible | MP::eHostCoherent,
         AllocationMapped | AllocationHostSequentialWrite},
        {"vertex", BU::eVertexBuffer | BU::eTransferDst, MP::eDeviceLocal, AllocationDedicated},
        {"index", BU::eIndexBuffer | BU::eTransferDst, MP::eDeviceLocal, AllocationDedicated},
        {"device address", BU::eStorageBuffer | BU::eShaderDeviceAddress, MP::eDeviceLocal, 0},
    };
    // The instance stride depends on the device; the test reads it back through GetAlignmentSize.
    const vk::DeviceSize alignment = device->GetProperties().limits.minUniformBufferOffsetAlignment;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // Three instances of 488 bytes each.
        VkeBuffer buffer(*device, 488, 3, k.usage, k.properties, alignment, k.flags);
        EXPECT_TRUE(buffer.GetBuffer());
        if (k.flags & AllocationMapped) {
            ASSERT_NE(buffer.GetMappedMemory(), nullptr);
            std::vector<uint8_t> data(488, 0xAB);
            // Writes instance 2, whose first byte sits at twice the aligned size in the mapped
            // memory.
            buffer.WriteToIndex(data.data(), 2);
            buffer.Flush();
            // A range starting off any atom boundary, which must be widened before the flush.
            buffer.Flush(10, 500);
            EXPECT_EQ(
                static_cast<uint8_t*>(buffer.GetMappedMemory())[2 * buffer.GetAlignmentSize()],
                0xAB);
        } else {
            EXPECT_EQ(buffer.GetMappedMemory(), nullptr);
        }
    }
    // Counted mapping of a buffer that is not persistently mapped.
    VkBuffer raw = VK_NULL_HANDLE;
    VkeAllocationHandle memory = nullptr;
    // Created without persistent mapping, so Map and Unmap are counted.
    device->CreateBuffer(256, BU::eTransferSrc, MP::eHostVisible, &raw, &memory,
                         AllocationHostRandomAccess);
    VkeAllocator& allocator = device->GetAllocator();
    // The second Map returns the same pointer. Memory stays mapped after the first Unmap and is
    // released after the second.
    void* first = allocator.Map(memory);
    EXPECT_EQ(allocator.Map(memory), first);
    allocator.Unmap(memory);
    EXPECT_EQ(allocator.GetInfo(memory).mappedData, first);
    allocator.Unmap(memory);
    EXPECT_EQ(allocator.GetInfo(memory).mappedData, nullptr);
    allocator.DestroyBuffer(raw, memory);
    // The stats string reports zero allocations only once every buffer is destroyed.
    EXPECT_NE(allocator.BuildStatsString(true).find("\"Allocations\": 0"), std::string::npos);
}

VkResult VKAPI_CALL FailToMap(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize,
                              VkMemoryMapFlags, void**)
{
    return VK_ERROR_MEMORY_MAP_FAILED;
}

// Building a persistently mapped buffer must throw when mapping fails and must free the memory it
// had allocated.
TEST_F(AllocatorTest, AFailedFirstMappingLeavesNothingAllocated)
{
    auto& dispatcher = VULKAN_HPP_DEFAULT_DISPATCHER;
    const PFN_vkMapMemory real = dispatcher.vkMapMemory;
    dispatcher.vkMapMemory = FailToMap;
    try {
        VkeBuffer buffer(*device, 256, 1, BU::eUniformBuffer, MP::eHostVisible, 0,
                         AllocationMapped | AllocationHostSequentialWrite);
        ADD_FAILURE() << "the mapping did not fail";
    } catch (const vk::MemoryMapFailedError&) {
    }
    // The real function is restored before the stats are read.
    dispatcher.vkMapMemory = real;
    EXPECT_NE(device->GetAllocator().BuildStatsString(false).find("\"Allocations\": 0"),
              std::string::npos);
}

// 216 bytes × 2048 instances with a stride of 256 gives a buffer of 524 288 bytes and a whole size
// of 442 368; instance 3 starts at 3 × 256 = 768.
TEST_F(AllocatorTest, BufferSizesAndDescriptors)
{
    VkeBuffer objects(*device, 216, 2048, BU::eUniformBuffer, MP::eHostVisible, 256,
                      AllocationMapped | AllocationHostSequentialWrite);
    EXPECT_EQ(objects.GetAlignmentSize(), 256u);
    EXPECT_EQ(objects.GetBufferSize(), 256u * 2048u);
    EXPECT_EQ(objects.GetWholeSize(), 216u * 2048u);
    vk::DescriptorBufferInfo third = objects.DescriptorInfoForIndex(3);
    EXPECT_EQ(third.offset, 768u);
    EXPECT_EQ(third.range, 256u);

    // Alignment 0 makes the stride the instance size, so 400 bytes fill ten instances up to byte
    // 399.
    VkeBuffer packed(*device, 40, 10, BU::eUniformBuffer, MP::eHostVisible, 0,
                     AllocationMapped | AllocationHostSequentialWrite);
    EXPECT_EQ(packed.GetAlignmentSize(), 40u);
    std::vector<uint8_t> data(400, 0x5A);
    packed.WriteToBuffer(data.data());
    EXPECT_EQ(static_cast<uint8_t*>(packed.GetMappedMemory())[399], 0x5A);

    // Without an instance count the buffer is one block of the requested size, with an alignment
    // size of 0.
    VkeBuffer staging(*device, 1000, BU::eTransferSrc, MP::eHostVisible | MP::eHostCoherent,
                      AllocationMapped | AllocationHostSequentialWrite);
    EXPECT_EQ(staging.GetBufferSize(), 1000u);
    EXPECT_EQ(staging.GetAlignmentSize(), 0u);
    // 488 rounded up to a multiple of 64 is 512.
    EXPECT_EQ(VkeBuffer::AlignedSize(488, 64), 512u);
}

// Two threads each create, write, flush and destroy 1000 buffers of 64 to 70 bytes; afterwards no
// allocation may be left.
TEST_F(AllocatorTest, TwoThreadsCreateAndDestroyAtOnce)
{
    auto churn = [&] {
        for (int i = 0; i < 1000; ++i) {
            VkeBuffer buffer(*device, 64 + i % 7, 2, BU::eUniformBuffer, MP::eHostVisible, 64,
                             AllocationMapped | AllocationHostSequentialWrite);
            static_cast<uint8_t*>(buffer.GetMappedMemory())[0] = 1;
            buffer.Flush();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    EXPECT_NE(device->GetAllocator().BuildStatsString(false).find("\"Allocations\": 0"),
              std::string::npos);
}

} // namespace
} // namespace cvn
