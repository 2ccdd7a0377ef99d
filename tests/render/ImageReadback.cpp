/*
 * Reads one mip level of a colour image back into host memory as a byte vector. The helper builds
 * the layout barrier used on both sides of the copy. One single-time command buffer records three
 * steps: a barrier into transfer-source layout, a copy into a mapped, host-coherent staging
 * buffer, and, only when needed, a barrier back to the caller's layout. After
 * EndSingleTimeCommands the staging bytes are copied out.
 */
#include "ImageReadback.h"

#include "render/VkeBuffer.h"

#include <cstring>

namespace cvn::test {
namespace {

// Covers only the given mip level of array layer 0, colour aspect. The access masks are as broad
// as they can be, any memory write before and any read or write after, so the barrier orders
// whatever came before the copy. No queue-family ownership changes.
vk::ImageMemoryBarrier LayoutBarrier(vk::Image image, uint32_t mipLevel, vk::ImageLayout from,
                                     vk::ImageLayout to)
{
    using A = vk::AccessFlagBits;
    return vk::ImageMemoryBarrier(
        A::eMemoryWrite, A::eMemoryRead | A::eMemoryWrite, from, to, VK_QUEUE_FAMILY_IGNORED,
        VK_QUEUE_FAMILY_IGNORED, image,
        vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, mipLevel, 1, 0, 1));
}

} // namespace

std::vector<uint8_t> ReadImageLevel(VkeDevice& device, vk::Image image, vk::ImageLayout layout,
                                    uint32_t width, uint32_t height, uint32_t mipLevel)
{
    // The size is computed in 64-bit DeviceSize before multiplying, so large extents cannot wrap;
    // a 32×32 level takes 32·32·4 = 4096 bytes.
    const vk::DeviceSize bytes = vk::DeviceSize{width} * height * kTexelBytes;
    VkeBuffer host(device, bytes, vk::BufferUsageFlagBits::eTransferDst,
                   vk::MemoryPropertyFlagBits::eHostVisible |
                       vk::MemoryPropertyFlagBits::eHostCoherent,
                   AllocationMapped | AllocationHostRandomAccess);
    const vk::PipelineStageFlags all = vk::PipelineStageFlagBits::eAllCommands;
    const vk::ImageLayout source = vk::ImageLayout::eTransferSrcOptimal;
    vk::CommandBuffer commands = device.BeginSingleTimeCommands();
    // Also when the layout stays: it makes earlier writes visible to the copy.
    commands.pipelineBarrier(all, all, {}, {}, {}, LayoutBarrier(image, mipLevel, layout, source));
    // Row length and image height of 0 mean rows are packed at the copy's own width and height,
    // which is why the buffer is exactly width·height·kTexelBytes bytes.
    commands.copyImageToBuffer(
        image, source, host.GetBuffer(),
        vk::BufferImageCopy(
            0, 0, 0, vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, mipLevel, 0, 1),
            {0, 0, 0}, {width, height, 1}));
    // A caller whose image is already in transfer-source layout, such as OffscreenTarget's colour
    // attachment, gets no second barrier.
    if (layout != source) {
        commands.pipelineBarrier(all, all, {}, {}, {},
                                 LayoutBarrier(image, mipLevel, source, layout));
    }
    device.EndSingleTimeCommands(commands, true);
    std::vector<uint8_t> texels(bytes);
    // The memory is host-coherent, so reading the mapping needs no invalidate.
    std::memcpy(texels.data(), host.GetMappedMemory(), bytes);
    return texels;
}

} // namespace cvn::test
