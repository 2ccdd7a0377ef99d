#pragma once
// The frame loop over the swap chain: BeginFrame hands out the current frame
// slot's command buffer (or nothing when the frame must be skipped), the render
// systems record between Begin/EndSwapChainRenderPass, and EndFrame submits,
// presents and moves to the other slot. Rebuilds the swap chain whenever the
// surface reports a change or the window was resized.

#include "core/Config.h"
#include "render/VkeSwapChain.h"

#include <array>
#include <memory>

namespace cvn {

// The viewport of a frame: flipped in Y, so that the origin is the image's
// bottom-left corner, as the arcade's was.
vk::Viewport MakeFrameViewport(vk::Extent2D extent);

class VkeRenderer
{
public:
    VkeRenderer(VkeWindow& window, VkeDevice& device, Config& config);
    ~VkeRenderer();
    VkeRenderer(const VkeRenderer&) = delete;
    VkeRenderer& operator=(const VkeRenderer&) = delete;

    // The frame's command buffer, begun; null when no frame is drawn now.
    vk::CommandBuffer BeginFrame();
    void BeginSwapChainRenderPass(vk::CommandBuffer commands);
    void EndSwapChainRenderPass(vk::CommandBuffer commands);
    void EndFrame();

    uint32_t GetFrameIndex() const { return frameIndex_; }
    const VkeSwapChain& GetSwapChain() const { return *swapChain_; }
    bool HasSwapChain() const { return swapChain_ != nullptr; }
    // The colour the render pass clears to (alpha is always 1).
    void SetClearColor(const std::array<float, 3>& rgb) { clearColor_ = rgb; }

private:
    vk::SampleCountFlagBits ValidateSampleCount(Config& config);
    void RecreateSwapChain();
    void CreateCommandBuffers();

    VkeWindow& window_;
    VkeDevice& device_;
    SwapChainSettings settings_;
    std::unique_ptr<VkeSwapChain> swapChain_;
    std::array<vk::CommandBuffer, MaxFramesInFlight> commandBuffers_{};
    uint32_t imageIndex_ = 0;
    uint32_t frameIndex_ = 0;
    std::array<float, 3> clearColor_{0.0f, 0.0f, 0.0f};
};

} // namespace cvn
