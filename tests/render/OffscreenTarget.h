#pragma once
// A small colour and depth target for drawing tests, in the swap chain's
// formats (B8G8R8A8_SRGB, D32_SFLOAT) with one sample: pipelines built for its
// render pass are compatible with the swap chain's, and it is drawn with the
// frame's viewport (clip-space y up). Pixels are read back as RGBA after each
// pass, row 0 at the top of the image.

#include "render/VkeDevice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cvn::test {

using Rgba = std::array<uint8_t, 4>;

class OffscreenTarget
{
public:
    static constexpr uint32_t kSize = 32;
    static constexpr vk::Format kColorFormat = vk::Format::eB8G8R8A8Srgb;
    static constexpr vk::Format kDepthFormat = vk::Format::eD32Sfloat;

    explicit OffscreenTarget(VkeDevice& device);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Begins a one-shot command buffer and the render pass, clearing to the
    // colour (alpha 1) and depth, with the frame's viewport and scissor.
    vk::CommandBuffer Begin(const std::array<float, 3>& clearColor, float clearDepth = 1.0f);
    // Ends and runs the pass, then reads the pixels back.
    void End(vk::CommandBuffer commands);

    Rgba Pixel(uint32_t x, uint32_t y) const;
    vk::RenderPass GetRenderPass() const { return renderPass_; }

private:
    VkeDevice& device_;
    vk::RenderPass renderPass_;
    VkImage colorImage_ = VK_NULL_HANDLE;
    VkeAllocationHandle colorAllocation_ = nullptr;
    VkImage depthImage_ = VK_NULL_HANDLE;
    VkeAllocationHandle depthAllocation_ = nullptr;
    vk::ImageView colorView_;
    vk::ImageView depthView_;
    vk::Framebuffer framebuffer_;
    std::vector<uint8_t> pixels_; // BGRA, as the format stores them
};

} // namespace cvn::test
