/*
 * Runs the device on the software driver through GpuTest, one fresh device per test. It checks the
 * startup log and the single queue that graphics, present and transfer share, then has two threads
 * submit on that queue at once. It hooks the dispatcher's allocate and free entries to count
 * command buffers, so it can prove a one-shot buffer is given back when its recording throws. The
 * last tests cover the format and layout-transition helpers' failures and a small buffer-to-image
 * upload.
 */
#include "DispatchHook.h"
#include "GpuTestEnvironment.h"

#include "support/LogCapture.h"

#include <regex>
#include <thread>

namespace cvn {
namespace {

class DeviceTest : public test::GpuTest
{
protected:
    // A fixture member, so it is built before the test body and holds the lines StartGpu logs.
    test::LogCapture log;
};

TEST_F(DeviceTest, ChoosesLavapipeAndSharesItsOneQueue)
{
    StartGpu();
    const std::string text = log.Text();
    EXPECT_TRUE(log.Contains("[I] Vulkan-supported devices detected: 1")) << text;
    // The device line must show a Cpu type, a dotted API version and a driver version of exactly
    // eight upper-case hex digits; the device name's remainder is matched loosely.
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(R"(\[I\]   Device #1: llvmpipe .* \(Cpu, Vulkan API Version: 1\.\d+\.\d+, )"
                   R"(Vendor Driver Version: 0x[0-9A-F]{8}\))")))
        << text;
    EXPECT_TRUE(
        log.Contains("[I] Suitable Vulkan device found that meets the requirements: llvmpipe"));
    EXPECT_TRUE(log.Contains("[I] Vulkan queue family indices - Graphics family: 0, Present "
                             "family: 0, Transfer family: 0"));
    EXPECT_FALSE(log.Contains("does not meet"));

    // The one family offers one queue, so all three indices are 0 and transfer shares the graphics
    // queue; both getters therefore return the same queue.
    const QueueFamilyIndices& f = device->GetQueueFamilies();
    EXPECT_TRUE(f.IsComplete());
    EXPECT_TRUE(f.transferSharesGraphicsQueue);
    EXPECT_EQ(device->GetGraphicsQueue(), device->GetTransferQueue());
    EXPECT_TRUE(device->GetCommandPool());
    device->WaitIdle();
}

// The load worker submits on the graphics queue while the main thread's
// one-shot commands submit and wait on it; the validation layer's thread
// checks report any call that overlaps another on the same queue.
TEST_F(DeviceTest, TwoThreadsSubmitAndWaitOnTheGraphicsQueueAtOnce)
{
    StartGpu();
    constexpr int kRounds = 300;
    const vk::Device vkDevice = device->GetDevice();
    // The worker makes its own command pool, fence and buffer, because a command pool may not be
    // used from two threads at once; only the queue is shared.
    std::thread worker([&] {
        const vk::CommandPool pool =
            vkDevice.createCommandPool({vk::CommandPoolCreateFlagBits::eResetCommandBuffer,
                                        device->GetQueueFamilies().graphicsFamily});
        const vk::CommandBuffer commands =
            vkDevice.allocateCommandBuffers({pool, vk::CommandBufferLevel::ePrimary, 1})[0];
        const vk::Fence fence = vkDevice.createFence({});
        for (int i = 0; i < kRounds; ++i) {
            commands.begin(vk::CommandBufferBeginInfo());
            commands.end();
            // On this device the transfer queue is the graphics queue, so these submits overlap
            // the main thread's one-shot submits on the same queue.
            device->GetTransferQueue()->Submit(vk::SubmitInfo({}, {}, commands), fence);
            // Each round waits with no timeout, then resets the fence so the next submit can
            // signal it again.
            EXPECT_EQ(vkDevice.waitForFences(fence, VK_TRUE, UINT64_MAX), vk::Result::eSuccess);
            vkDevice.resetFences(fence);
        }
        vkDevice.destroyFence(fence);
        vkDevice.destroyCommandPool(pool);
    });
    for (int i = 0; i < kRounds; ++i) {
        device->EndSingleTimeCommands(device->BeginSingleTimeCommands(), true);
    }
    worker.join();
    device->WaitIdle();
}

// A one-shot command buffer is given back whatever fails while it is recorded
// (a texture upload's copy, for one).
int gCommandBuffersHeld = 0;
// The replacements are plain function pointers that cannot capture, so the real entry points are
// kept in these globals.
PFN_vkAllocateCommandBuffers gAllocateCommandBuffers = nullptr;
PFN_vkFreeCommandBuffers gFreeCommandBuffers = nullptr;

VKAPI_ATTR VkResult VKAPI_CALL CountingAllocate(VkDevice device,
                                                const VkCommandBufferAllocateInfo* info,
                                                VkCommandBuffer* buffers)
{
    // Only a successful allocation adds to the count; a failed one hands back no buffers.
    const VkResult result = gAllocateCommandBuffers(device, info, buffers);
    if (result == VK_SUCCESS) {
        gCommandBuffersHeld += static_cast<int>(info->commandBufferCount);
    }
    return result;
}

VKAPI_ATTR void VKAPI_CALL CountingFree(VkDevice device, VkCommandPool pool, uint32_t count,
                                        const VkCommandBuffer* buffers)
{
    // Every free subtracts its count before passing on, so after a balanced allocate and free the
    // tally returns to 0.
    gCommandBuffersHeld -= static_cast<int>(count);
    gFreeCommandBuffers(device, pool, count, buffers);
}

TEST_F(DeviceTest, AOneShotCommandBufferIsFreedWhenItsRecordingThrows)
{
    StartGpu();
    // Both hooks restore the dispatcher's entries when they leave scope at the end of the test.
    auto& dispatcher = VULKAN_HPP_DEFAULT_DISPATCHER;
    test::DispatchHook allocate(dispatcher.vkAllocateCommandBuffers, &CountingAllocate);
    test::DispatchHook freeing(dispatcher.vkFreeCommandBuffers, &CountingFree);
    gAllocateCommandBuffers = allocate.Original();
    gFreeCommandBuffers = freeing.Original();
    // The counter is a global that outlives each test, so it is zeroed here; startup's allocations
    // came before the hooks and are not counted.
    gCommandBuffersHeld = 0;
    bool recorded = false;
    EXPECT_THROW(device->RecordSingleTimeCommands([&](vk::CommandBuffer) {
        recorded = true;
        throw std::bad_alloc();
    }),
                 std::bad_alloc);
    EXPECT_TRUE(recorded);
    // Zero means the buffer allocated for the throwing recording was freed before the exception
    // left RecordSingleTimeCommands.
    EXPECT_EQ(gCommandBuffersHeld, 0);
    device->RecordSingleTimeCommands([](vk::CommandBuffer) {});
    EXPECT_EQ(gCommandBuffersHeld, 0) << "counted on the working path too";
}

TEST_F(DeviceTest, ResourceHelperFailures)
{
    StartGpu();
    // An empty candidate list has no format to return and throws runtime_error.
    EXPECT_THROW(device->FindSupportedFormat({}, vk::ImageTiling::eOptimal, {}),
                 std::runtime_error);
    const std::array formats{vk::Format::eD32Sfloat, vk::Format::eD24UnormS8Uint};
    // The first candidate with optimal tiling and depth-attachment support is returned, here the
    // first in the list.
    EXPECT_EQ(device->FindSupportedFormat(formats, vk::ImageTiling::eOptimal,
                                          vk::FormatFeatureFlagBits::eDepthStencilAttachment),
              vk::Format::eD32Sfloat);
    try {
        // TransferDst to TransferSrc is not a transition the helper handles, so it throws
        // invalid_argument with this message even though the image is null.
        device->TransitionImageLayout(nullptr, vk::Format::eR8G8B8A8Srgb,
                                      vk::ImageLayout::eTransferDstOptimal,
                                      vk::ImageLayout::eTransferSrcOptimal, 1, 1);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported image memory layout transition");
    }
}

TEST_F(DeviceTest, SingleTimeCommandsUploadAnImage)
{
    StartGpu();
    VkBuffer staging = VK_NULL_HANDLE;
    VkeAllocationHandle stagingMemory = nullptr;
    AllocationInfo info;
    // 4 × 4 texels of 4 bytes each gives 64 bytes, requested mapped so that memset can fill the
    // staging data directly.
    device->CreateBuffer(
        4 * 4 * 4, vk::BufferUsageFlagBits::eTransferSrc,
        vk::MemoryPropertyFlagBits::eHostVisible | vk::MemoryPropertyFlagBits::eHostCoherent,
        &staging, &stagingMemory, AllocationMapped | AllocationHostSequentialWrite, &info);
    ASSERT_NE(info.mappedData, nullptr);
    std::memset(info.mappedData, 0x7F, 64);

    vk::ImageCreateInfo imageInfo({}, vk::ImageType::e2D, vk::Format::eR8G8B8A8Srgb, {4, 4, 1}, 1,
                                  1, vk::SampleCountFlagBits::e1, vk::ImageTiling::eOptimal,
                                  vk::ImageUsageFlagBits::eTransferDst |
                                      vk::ImageUsageFlagBits::eSampled);
    VkImage image = VK_NULL_HANDLE;
    VkeAllocationHandle imageMemory = nullptr;
    device->CreateImage(imageInfo, vk::MemoryPropertyFlagBits::eDeviceLocal, &image, &imageMemory);
    // An upload needs two transitions: Undefined to TransferDst before the copy, and TransferDst
    // to ShaderReadOnly after it.
    device->TransitionImageLayout(image, vk::Format::eR8G8B8A8Srgb, vk::ImageLayout::eUndefined,
                                  vk::ImageLayout::eTransferDstOptimal, 1, 1);
    device->CopyBufferToImage(staging, image, 4, 4, 0, 1);
    device->TransitionImageLayout(image, vk::Format::eR8G8B8A8Srgb,
                                  vk::ImageLayout::eTransferDstOptimal,
                                  vk::ImageLayout::eShaderReadOnlyOptimal, 1, 1);
    // Both resources go back through the device's allocator, which owns their memory handles.
    device->GetAllocator().DestroyImage(image, imageMemory);
    device->GetAllocator().DestroyBuffer(staging, stagingMemory);
}

} // namespace
} // namespace cvn
