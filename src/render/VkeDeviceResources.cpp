// The resource helpers every part of the backend shares: format search,
// buffer and image creation, one-shot commands, the buffer-to-image copy and
// the image layout transitions.
#include "render/VkeDevice.h"

#include <stdexcept>

namespace cvn {

// Only three kinds of layout pair are recognised: undefined to either transfer layout, transfer
// destination to shader read, and undefined to depth attachment. Any other pair yields nullopt,
// which TransitionImageLayout turns into std::invalid_argument.
std::optional<LayoutTransition> FindLayoutTransition(vk::ImageLayout oldLayout,
                                                     vk::ImageLayout newLayout, vk::Format format)
{
    using L = vk::ImageLayout;
    using A = vk::AccessFlagBits;
    using S = vk::PipelineStageFlagBits;
    const vk::ImageAspectFlags color = vk::ImageAspectFlagBits::eColor;
    // From an undefined layout there are no earlier contents to keep, so the source access is
    // empty and the barrier waits only at top of pipe. Both transfer targets get the
    // transfer-write mask, even TransferSrcOptimal.
    if (oldLayout == L::eUndefined &&
        (newLayout == L::eTransferDstOptimal || newLayout == L::eTransferSrcOptimal)) {
        return LayoutTransition{color, {}, A::eTransferWrite, S::eTopOfPipe, S::eTransfer};
    }
    // After an upload copy, the barrier orders only fragment-shader reads after the transfer
    // write.
    if (oldLayout == L::eTransferDstOptimal && newLayout == L::eShaderReadOnlyOptimal) {
        return LayoutTransition{color, A::eTransferWrite, A::eShaderRead, S::eTransfer,
                                S::eFragmentShader};
    }
    if (oldLayout == L::eUndefined && newLayout == L::eDepthStencilAttachmentOptimal) {
        vk::ImageAspectFlags aspect = vk::ImageAspectFlagBits::eDepth;
        // Stencil is added only for the two combined formats listed here. For example, D32Sfloat
        // gets the depth aspect alone, while D24UnormS8Uint gets depth and stencil.
        if (format == vk::Format::eD24UnormS8Uint || format == vk::Format::eD32SfloatS8Uint) {
            aspect |= vk::ImageAspectFlagBits::eStencil;
        }
        // Early fragment tests are the first stage to read or write depth, so the image must be in
        // its new layout before that stage.
        return LayoutTransition{aspect,
                                {},
                                A::eDepthStencilAttachmentRead | A::eDepthStencilAttachmentWrite,
                                S::eTopOfPipe,
                                S::eEarlyFragmentTests};
    }
    return std::nullopt;
}

// Returns the first candidate, in the caller's order, whose features for the requested tiling
// contain every requested bit. A tiling other than optimal or linear never matches.
vk::Format VkeDevice::FindSupportedFormat(std::span<const vk::Format> candidates,
                                          vk::ImageTiling tiling,
                                          vk::FormatFeatureFlags features) const
{
    for (vk::Format format : candidates) {
        const vk::FormatProperties props = physicalDevice_.getFormatProperties(format);
        // Masking and comparing against features requires all of the requested bits, not just any
        // one of them.
        if (tiling == vk::ImageTiling::eOptimal &&
            (props.optimalTilingFeatures & features) == features) {
            return format;
        }
        if (tiling == vk::ImageTiling::eLinear &&
            (props.linearTilingFeatures & features) == features) {
            return format;
        }
    }
    // Also reached when the candidate span is empty.
    throw std::runtime_error("Failed to find supported format");
}

void VkeDevice::CreateBuffer(vk::DeviceSize size, vk::BufferUsageFlags usage,
                             vk::MemoryPropertyFlags properties, VkBuffer* buffer,
                             VkeAllocationHandle* allocation, AllocationFlags flags,
                             AllocationInfo* info, MemoryUsage usageHint)
{
    const VkBufferCreateInfo bufferInfo =
        vk::BufferCreateInfo({}, size, usage, vk::SharingMode::eExclusive);
    // The memory property flags become hard requirements for the allocator. usageHint and flags
    // are passed on as given, and the results come back through the out-pointers.
    AllocationCreateInfo allocInfo;
    allocInfo.flags = flags;
    allocInfo.usage = usageHint;
    allocInfo.requiredFlags = static_cast<VkMemoryPropertyFlags>(properties);
    allocator_->CreateBuffer(bufferInfo, allocInfo, buffer, allocation, info);
}

void VkeDevice::CreateImage(const vk::ImageCreateInfo& info, vk::MemoryPropertyFlags properties,
                            VkImage* image, VkeAllocationHandle* allocation, MemoryUsage usageHint,
                            std::optional<float> priority)
{
    AllocationCreateInfo allocInfo;
    allocInfo.usage = usageHint;
    allocInfo.requiredFlags = static_cast<VkMemoryPropertyFlags>(properties);
    // A priority reaches the allocator only when the caller gives one and the device reported
    // memory-priority support. For example, 1.0f on a device without that support becomes 0.0f.
    allocInfo.priority = priority && memoryPriority_ ? *priority : 0.0f;
    allocator_->CreateImage(static_cast<const VkImageCreateInfo&>(info), allocInfo, image,
                            allocation);
}

// Allocates one primary buffer from the graphics pool and begins it for a single submission. Pair
// it with EndSingleTimeCommands, or with FreeCommandBuffer to discard it.
vk::CommandBuffer VkeDevice::BeginSingleTimeCommands()
{
    vk::CommandBufferAllocateInfo allocate(commandPool_, vk::CommandBufferLevel::ePrimary, 1);
    vk::CommandBuffer commands;
    vk::resultCheck(device_.allocateCommandBuffers(&allocate, &commands),
                    "Failed to allocate command buffer for single time commands");
    try {
        commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    } catch (...) {
        // If begin throws, the buffer is released here, because the caller never receives it.
        device_.freeCommandBuffers(commandPool_, commands);
        throw;
    }
    return commands;
}

void VkeDevice::EndSingleTimeCommands(vk::CommandBuffer commands, bool waitForIdle)
{
    try {
        commands.end();
        // Goes through the locked graphics queue, so it cannot overlap another thread's submit on
        // that queue.
        graphicsQueue_->SubmitWithoutFence(vk::SubmitInfo({}, {}, commands));
        if (waitForIdle) {
            graphicsQueue_->WaitIdle();
        }
    } catch (...) {
        device_.freeCommandBuffers(commandPool_, commands);
        throw;
    }
    // The buffer is freed on both the success path and the failure path.
    device_.freeCommandBuffers(commandPool_, commands);
}

void VkeDevice::RecordSingleTimeCommands(const std::function<void(vk::CommandBuffer)>& record)
{
    vk::CommandBuffer commands = BeginSingleTimeCommands();
    try {
        // If record throws, the buffer is freed without being ended, since it is never submitted.
        record(commands);
    } catch (...) {
        FreeCommandBuffer(commands);
        throw;
    }
    // Always waits for the queue to go idle. Once this returns, the recorded work has finished, so
    // the buffers and images it used may be released.
    EndSingleTimeCommands(commands, true);
}

// Unlike the single-time helpers, this neither waits nor frees. The caller keeps the buffer and
// learns of completion through fence. waitStages is used only when a semaphore is given.
void VkeDevice::EndAndSubmit(vk::CommandBuffer commands, vk::Fence fence,
                             vk::Semaphore waitSemaphore, vk::PipelineStageFlags waitStages)
{
    commands.end();
    vk::SubmitInfo submit({}, {}, commands);
    if (waitSemaphore) {
        submit.setWaitSemaphores(waitSemaphore);
        submit.setWaitDstStageMask(waitStages);
    }
    graphicsQueue_->Submit(submit, fence);
}

void VkeDevice::FreeCommandBuffer(vk::CommandBuffer commands)
{
    device_.freeCommandBuffers(commandPool_, commands);
}

void VkeDevice::CopyBufferToImage(vk::Buffer buffer, vk::Image image, uint32_t width,
                                  uint32_t height, uint32_t mipLevel, uint32_t layerCount)
{
    // Buffer offset 0 with row length and image height 0 means tightly packed texels. The copy
    // covers width×height at offset 0 of one mip level, across layers 0 to layerCount-1.
    const vk::BufferImageCopy region(
        0, 0, 0,
        vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, mipLevel, 0, layerCount),
        {0, 0, 0}, {width, height, 1});
    RecordSingleTimeCommands([&](vk::CommandBuffer commands) {
        // The image must already be in TransferDstOptimal, for example through
        // TransitionImageLayout from eUndefined.
        commands.copyBufferToImage(buffer, image, vk::ImageLayout::eTransferDstOptimal, region);
    });
}

void VkeDevice::TransitionImageLayout(vk::Image image, vk::Format format, vk::ImageLayout oldLayout,
                                      vk::ImageLayout newLayout, uint32_t mipLevels,
                                      uint32_t layerCount)
{
    const std::optional<LayoutTransition> t = FindLayoutTransition(oldLayout, newLayout, format);
    if (!t) {
        throw std::invalid_argument("Unsupported image memory layout transition");
    }
    // Queue family ownership is not transferred. The range covers mips 0 to mipLevels-1 and layers
    // 0 to layerCount-1.
    const vk::ImageMemoryBarrier barrier(
        t->sourceAccess, t->destinationAccess, oldLayout, newLayout, VK_QUEUE_FAMILY_IGNORED,
        VK_QUEUE_FAMILY_IGNORED, image,
        vk::ImageSubresourceRange(t->aspect, 0, mipLevels, 0, layerCount));
    // Each transition is its own submission, followed by a full graphics-queue wait.
    RecordSingleTimeCommands([&](vk::CommandBuffer commands) {
        commands.pipelineBarrier(t->sourceStage, t->destinationStage, {}, {}, {}, barrier);
    });
}

} // namespace cvn
