// The allocator's and the device helpers' pure rules.
#include "render/VkeAllocator.h"
#include "render/VkeDevice.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The start is rounded down and the end up to multiples of the atom: 100+10 with atom 64 gives
// start 64 and end 128, length 64. A rounded end past the allocation (960+64 > 1000) becomes
// VK_WHOLE_SIZE, and an offset beyond it gives an empty range at its end.
TEST(AllocatorRules, FlushRangeIsWidenedToAtoms)
{
    struct Case
    {
        VkDeviceSize offset, size, atom, allocation;
        VkDeviceSize start, length;
    };
    const Case cases[] = {
        {0, 488, 64, 1024, 0, 512},
        {100, 10, 64, 1024, 64, 64},
        {0, VK_WHOLE_SIZE, 64, 1024, 0, 1024},
        {960, 64, 64, 1000, 960, VK_WHOLE_SIZE}, // ends past the allocation: to its end
        {0, 488, 1, 488, 0, 488},
        {5000, 10, 64, 1024, 1024, 0},
    };
    for (const Case& c : cases) {
        FlushRange r = RoundFlushRange(c.offset, c.size, c.atom, c.allocation);
        EXPECT_EQ(r.offset, c.start) << c.offset << "+" << c.size;
        EXPECT_EQ(r.size, c.length) << c.offset << "+" << c.size;
    }
}

// The second argument is a mask of allowed type indices: 0xF allows types 0 to 3, and 0x1F adds
// the lazily allocated type 4.
TEST(AllocatorRules, MemoryTypeChoice)
{
    VkPhysicalDeviceMemoryProperties p{};
    p.memoryTypeCount = 5;
    p.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    p.memoryTypes[1].propertyFlags =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    p.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                     VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                     VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    p.memoryTypes[3].propertyFlags =
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    p.memoryTypes[4].propertyFlags =
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;

    AllocationCreateInfo gpu{0, MemoryUsage::GpuOnly, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    // Types 3 and 4 are also device local; type 0 wins here.
    EXPECT_EQ(ChooseMemoryType(p, 0xF, gpu), 0);
    // Only transient attachments are allowed lazily allocated memory; a tiled
    // GPU need not back them at all.
    EXPECT_EQ(ChooseMemoryType(p, 0x1F, gpu), 4) << "a transient attachment";
    AllocationCreateInfo staging{
        AllocationMapped | AllocationHostSequentialWrite, MemoryUsage::Auto,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
    // Sequential writes take the coherent uncached type 1 over the cached type 2, although both
    // fit.
    EXPECT_EQ(ChooseMemoryType(p, 0xF, staging), 1) << "uncached for sequential writes";
    AllocationCreateInfo readback{AllocationHostRandomAccess, MemoryUsage::Auto, 0};
    // Random host access with no required flags picks the cached type 2.
    EXPECT_EQ(ChooseMemoryType(p, 0xF, readback), 2);
    AllocationCreateInfo uniform{AllocationMapped, MemoryUsage::Auto,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT};
    EXPECT_EQ(ChooseMemoryType(p, 0x8, uniform), 3) << "only the allowed type";
    EXPECT_EQ(ChooseMemoryType(p, 0x1, uniform), -1) << "no allowed type fits";
    // Auto usage with device local required gives the plain device-local type 0, not the
    // host-visible type 3.
    AllocationCreateInfo local{0, MemoryUsage::Auto, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    EXPECT_EQ(ChooseMemoryType(p, 0xF, local), 0);
}

// Known layout pairs give stage and access masks; the format sets the aspect, depth alone for D32
// and depth with stencil for D32S8. Pairs outside the table give an empty result.
TEST(AllocatorRules, LayoutTransitions)
{
    using L = vk::ImageLayout;
    auto upload =
        FindLayoutTransition(L::eUndefined, L::eTransferDstOptimal, vk::Format::eR8G8B8A8Srgb);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->destinationAccess, vk::AccessFlagBits::eTransferWrite);
    EXPECT_EQ(upload->sourceStage, vk::PipelineStageFlagBits::eTopOfPipe);
    auto read = FindLayoutTransition(L::eTransferDstOptimal, L::eShaderReadOnlyOptimal,
                                     vk::Format::eR8G8B8A8Srgb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->destinationStage, vk::PipelineStageFlagBits::eFragmentShader);
    auto depth = FindLayoutTransition(L::eUndefined, L::eDepthStencilAttachmentOptimal,
                                      vk::Format::eD32Sfloat);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->aspect, vk::ImageAspectFlags(vk::ImageAspectFlagBits::eDepth));
    auto depthStencil = FindLayoutTransition(L::eUndefined, L::eDepthStencilAttachmentOptimal,
                                             vk::Format::eD32SfloatS8Uint);
    EXPECT_EQ(depthStencil->aspect,
              vk::ImageAspectFlagBits::eDepth | vk::ImageAspectFlagBits::eStencil);
    EXPECT_FALSE(FindLayoutTransition(L::eTransferDstOptimal, L::eTransferSrcOptimal,
                                      vk::Format::eR8G8B8A8Srgb));
    EXPECT_FALSE(
        FindLayoutTransition(L::eUndefined, L::eShaderReadOnlyOptimal, vk::Format::eR8G8B8A8Srgb));
}

} // namespace
} // namespace cvn
