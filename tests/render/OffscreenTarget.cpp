/*
 * Owns a 32×32 offscreen colour-and-depth target for drawing tests. The constructor creates the
 * render pass, two device-local images, their views and the framebuffer in that order. The
 * destructor releases them with dependents first. Each pass is a Begin/End pair. Begin opens a
 * single-time command buffer inside the render pass for the caller to record draws into. End
 * closes and submits it, then reads the colour image into pixels_. Pixel only reads those bytes,
 * so it reflects the last End.
 */
#include "OffscreenTarget.h"

#include "ImageReadback.h"

#include "render/VkeRenderer.h"

namespace cvn::test {

OffscreenTarget::OffscreenTarget(VkeDevice& device) : device_(device)
{
    using L = vk::ImageLayout;
    // The colour attachment is cleared and stored, ending in transfer-source layout so the
    // readback can copy without a layout change. Depth is cleared and discarded because only
    // colour is read back. Both start from eUndefined, so nothing from an earlier pass survives.
    const std::array<vk::AttachmentDescription, 2> attachments{
        vk::AttachmentDescription({}, kColorFormat, vk::SampleCountFlagBits::e1,
                                  vk::AttachmentLoadOp::eClear, vk::AttachmentStoreOp::eStore,
                                  vk::AttachmentLoadOp::eDontCare, vk::AttachmentStoreOp::eDontCare,
                                  L::eUndefined, L::eTransferSrcOptimal),
        vk::AttachmentDescription({}, kDepthFormat, vk::SampleCountFlagBits::e1,
                                  vk::AttachmentLoadOp::eClear, vk::AttachmentStoreOp::eDontCare,
                                  vk::AttachmentLoadOp::eDontCare, vk::AttachmentStoreOp::eDontCare,
                                  L::eUndefined, L::eDepthStencilAttachmentOptimal)};
    const vk::AttachmentReference color(0, L::eColorAttachmentOptimal);
    const vk::AttachmentReference depth(1, L::eDepthStencilAttachmentOptimal);
    // One graphics subpass with no input attachments and a single colour reference at attachment
    // 0; depth refers to attachment 1.
    vk::SubpassDescription subpass({}, vk::PipelineBindPoint::eGraphics, {}, color);
    subpass.setPDepthStencilAttachment(&depth);
    // The swap chain's dependency, so that the two render passes are compatible.
    const vk::PipelineStageFlags stages = vk::PipelineStageFlagBits::eColorAttachmentOutput |
                                          vk::PipelineStageFlagBits::eEarlyFragmentTests;
    // From outside the pass into subpass 0: attachment writes wait for earlier colour output and
    // early fragment tests. The source access mask is empty.
    const vk::SubpassDependency dependency(VK_SUBPASS_EXTERNAL, 0, stages, stages, {},
                                           vk::AccessFlagBits::eColorAttachmentWrite |
                                               vk::AccessFlagBits::eDepthStencilAttachmentWrite);
    renderPass_ = device.GetDevice().createRenderPass(
        vk::RenderPassCreateInfo({}, attachments, subpass, dependency));

    // Every image has one mip level, one layer and one sample, optimal tiling and device-local
    // memory. Only the usage differs; colour also needs eTransferSrc for the readback.
    auto image = [&](vk::Format format, vk::ImageUsageFlags usage, VkImage* handle,
                     VkeAllocationHandle* allocation) {
        device.CreateImage(vk::ImageCreateInfo({}, vk::ImageType::e2D, format, {kSize, kSize, 1}, 1,
                                               1, vk::SampleCountFlagBits::e1,
                                               vk::ImageTiling::eOptimal, usage),
                           vk::MemoryPropertyFlagBits::eDeviceLocal, handle, allocation);
    };
    image(kColorFormat,
          vk::ImageUsageFlagBits::eColorAttachment | vk::ImageUsageFlagBits::eTransferSrc,
          &colorImage_, &colorAllocation_);
    image(kDepthFormat, vk::ImageUsageFlagBits::eDepthStencilAttachment, &depthImage_,
          &depthAllocation_);
    auto view = [&](VkImage handle, vk::Format format, vk::ImageAspectFlags aspect) {
        return device.GetDevice().createImageView(
            vk::ImageViewCreateInfo({}, handle, vk::ImageViewType::e2D, format, {},
                                    vk::ImageSubresourceRange(aspect, 0, 1, 0, 1)));
    };
    colorView_ = view(colorImage_, kColorFormat, vk::ImageAspectFlagBits::eColor);
    depthView_ = view(depthImage_, kDepthFormat, vk::ImageAspectFlagBits::eDepth);
    // The order must match the attachment indices 0 and 1 used by the references above.
    const std::array<vk::ImageView, 2> views{colorView_, depthView_};
    framebuffer_ = device.GetDevice().createFramebuffer(
        vk::FramebufferCreateInfo({}, renderPass_, views, kSize, kSize, 1));
}

OffscreenTarget::~OffscreenTarget()
{
    // The framebuffer goes before the views it uses, the views before their images, and the render
    // pass last.
    const vk::Device device = device_.GetDevice();
    device.destroyFramebuffer(framebuffer_);
    device.destroyImageView(colorView_);
    device.destroyImageView(depthView_);
    device_.GetAllocator().DestroyImage(colorImage_, colorAllocation_);
    device_.GetAllocator().DestroyImage(depthImage_, depthAllocation_);
    device.destroyRenderPass(renderPass_);
}

vk::CommandBuffer OffscreenTarget::Begin(const std::array<float, 3>& clearColor, float clearDepth)
{
    vk::CommandBuffer commands = device_.BeginSingleTimeCommands();
    // Clear values follow attachment order: colour at index 0, depth at 1. Alpha is always 1.
    const std::array<vk::ClearValue, 2> clears{
        vk::ClearColorValue(
            std::array<float, 4>{clearColor[0], clearColor[1], clearColor[2], 1.0f}),
        vk::ClearDepthStencilValue(clearDepth, 0)};
    commands.beginRenderPass(vk::RenderPassBeginInfo(renderPass_, framebuffer_,
                                                     vk::Rect2D({0, 0}, {kSize, kSize}), clears),
                             vk::SubpassContents::eInline);
    // PipelineConfig's default dynamic state is viewport and scissor, as its test checks, so every
    // pass sets both before any draw.
    commands.setViewport(0, MakeFrameViewport({kSize, kSize}));
    commands.setScissor(0, vk::Rect2D({0, 0}, {kSize, kSize}));
    return commands;
}

void OffscreenTarget::End(vk::CommandBuffer commands)
{
    commands.endRenderPass();
    device_.EndSingleTimeCommands(commands, true);
    // The render pass's final layout is eTransferSrcOptimal, so this is the layout passed, and
    // ReadImageLevel records no restoring barrier.
    pixels_ =
        ReadImageLevel(device_, colorImage_, vk::ImageLayout::eTransferSrcOptimal, kSize, kSize, 0);
}

Rgba OffscreenTarget::Pixel(uint32_t x, uint32_t y) const
{
    // Rows of kSize texels, kTexelBytes each; (x 3, y 2) starts at (2·32 + 3)·4 = 268. The index
    // is not checked, so x and y must be below kSize and End must have run.
    const uint8_t* p = &pixels_[(size_t{y} * kSize + x) * kTexelBytes];
    // Bytes are stored B, G, R, A, so the first and third are swapped to give RGBA.
    return {p[2], p[1], p[0], p[3]};
}

} // namespace cvn::test
