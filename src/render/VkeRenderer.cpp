/*
 * Runs the frame loop. The constructor settles the sample count, builds the first swap chain and
 * allocates one command buffer per frame slot. BeginFrame acquires an image and begins that slot's
 * buffer, the render-pass methods clear and set a Y-flipped viewport, and EndFrame submits,
 * presents and moves to the next slot. Out-of-date or suboptimal results, and window resizes, lead
 * to RecreateSwapChain. It hands the old chain to its replacement and skips building while the
 * surface has no size.
 */
#include "render/VkeRenderer.h"

#include <SDL.h>

#include <stdexcept>

namespace cvn {
namespace {

// Wait interval, in milliseconds, for each poll while the window size is not positive.
constexpr int kMinimisedWaitMs = 10;
constexpr float kClearDepth = 1.0f;

} // namespace

vk::Viewport MakeFrameViewport(vk::Extent2D extent)
{
    const auto width = static_cast<float>(extent.width);
    const auto height = static_cast<float>(extent.height);
    // The negative height flips Y. For an 800×600 extent the viewport is y=600 with height=-600,
    // so NDC y=+1 lands on row 0 (the top) and y=-1 lands on row 600.
    return vk::Viewport(0.0f, height, width, -height, 0.0f, 1.0f);
}

VkeRenderer::VkeRenderer(VkeWindow& window, VkeDevice& device, Config& config)
    : window_(window), device_(device)
{
    settings_.presentMode = vk::PresentModeKHR::eFifo;
    settings_.sampleCount = ValidateSampleCount(config);
    RecreateSwapChain();
    CreateCommandBuffers();
}

VkeRenderer::~VkeRenderer()
{
    // commandBuffers_ starts zeroed, so a non-null first slot means CreateCommandBuffers filled
    // all of them.
    if (commandBuffers_[0]) {
        device_.GetDevice().freeCommandBuffers(device_.GetCommandPool(), commandBuffers_);
    }
    swapChain_.reset();
}

vk::SampleCountFlagBits VkeRenderer::ValidateSampleCount(Config& config)
{
    // Stores the requested count, lets ChooseSampleCount settle on one the device supports, and
    // writes the granted count back to config. For example, a request of 8 granted as 4 leaves
    // config.display.msaa_samples at 4.
    settings_.sampleCount = static_cast<vk::SampleCountFlagBits>(config.display.msaa_samples);
    settings_.ChooseSampleCount(device_);
    const auto granted = static_cast<int32_t>(settings_.sampleCount);
    if (granted != config.display.msaa_samples) {
        config.display.msaa_samples = granted;
    }
    return settings_.sampleCount;
}

void VkeRenderer::RecreateSwapChain()
{
    const SwapChainSupport support = device_.QuerySwapChainSupport(device_.GetPhysicalDevice());
    const vk::SurfaceCapabilitiesKHR& caps = support.capabilities;
    // Negative window sizes are raised to 0 before each axis is passed through ClampExtentAxis
    // with the surface's minimum and maximum image extent.
    auto clamped = [&](int w, int h) {
        return vk::Extent2D{ClampExtentAxis(static_cast<uint32_t>(std::max(w, 0)),
                                            caps.minImageExtent.width, caps.maxImageExtent.width),
                            ClampExtentAxis(static_cast<uint32_t>(std::max(h, 0)),
                                            caps.minImageExtent.height,
                                            caps.maxImageExtent.height)};
    };
    vk::Extent2D extent = clamped(window_.GetWidth(), window_.GetHeight());
    // This returns leaving swapChain_ unchanged. On the first call it stays null, so BeginFrame
    // retries the build every frame.
    if (extent.width == 0 || extent.height == 0) {
        return; // minimised: nothing to build until the surface has a size again
    }
    int w = window_.GetWidth();
    int h = window_.GetHeight();
    // Reached only when the clamped extent is non-zero but the raw window size is not positive.
    // SDL_WaitEventTimeout with a null event removes nothing from the queue.
    while (w <= 0 || h <= 0) {
        // Let the window's event watch see its new size; events stay queued.
        SDL_WaitEventTimeout(nullptr, kMinimisedWaitMs);
        w = window_.GetWidth();
        h = window_.GetHeight();
    }
    // Waits for the whole device so that no frame still uses the old chain's images, framebuffers
    // or semaphores.
    device_.WaitIdle();

    SwapChainSettings settings = settings_;
    // Passes the raw window size. The swap chain applies its own extent choice.
    settings.extent = vk::Extent2D{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    if (!swapChain_) {
        swapChain_ = std::make_unique<VkeSwapChain>(device_, settings);
        return;
    }
    // The old chain is handed to the new one as its old swapchain. The local previous keeps the
    // old chain alive until this function returns, after the format check.
    std::shared_ptr<VkeSwapChain> previous(std::move(swapChain_));
    swapChain_ = std::make_unique<VkeSwapChain>(device_, settings, previous);
    if (swapChain_->GetDepthFormat() != previous->GetDepthFormat() ||
        swapChain_->GetImageFormat() != previous->GetImageFormat()) {
        // A rebuilt chain must keep both the colour and the depth format; a change stops the
        // program with this exception.
        throw std::runtime_error("Swap chain image or depth format has changed");
    }
}

void VkeRenderer::CreateCommandBuffers()
{
    const std::vector<vk::CommandBuffer> buffers =
        device_.GetDevice().allocateCommandBuffers(vk::CommandBufferAllocateInfo(
            device_.GetCommandPool(), vk::CommandBufferLevel::ePrimary, MaxFramesInFlight));
    // Assumes the device returned exactly MaxFramesInFlight buffers, one per frame slot.
    std::copy(buffers.begin(), buffers.end(), commandBuffers_.begin());
}

vk::CommandBuffer VkeRenderer::BeginFrame()
{
    // With no chain, this tries to build one and skips the frame. A null return tells the caller
    // to record nothing.
    if (!swapChain_) {
        RecreateSwapChain();
        return nullptr;
    }
    vk::Result result = vk::Result::eSuccess;
    try {
        result = swapChain_->AcquireNextImage(&imageIndex_);
    } catch (const vk::OutOfDateKHRError&) {
        RecreateSwapChain();
        return nullptr;
    }
    if (result != vk::Result::eSuccess && result != vk::Result::eSuboptimalKHR) {
        throw vk::SystemError(vk::make_error_code(result), "Failed to acquire swap chain image");
    }
    vk::CommandBuffer commands = commandBuffers_[frameIndex_];
    commands.begin(vk::CommandBufferBeginInfo());
    return commands;
}

void VkeRenderer::BeginSwapChainRenderPass(vk::CommandBuffer commands)
{
    const vk::Extent2D extent = swapChain_->GetExtent();
    // Clear values are indexed by attachment: colour is 0 and depth is 1. The resolve attachment
    // loads DontCare, so it needs no clear value.
    const std::array<vk::ClearValue, 2> clears{
        vk::ClearValue(vk::ClearColorValue(
            std::array<float, 4>{clearColor_[0], clearColor_[1], clearColor_[2], 1.0f})),
        vk::ClearValue(vk::ClearDepthStencilValue(kClearDepth, 0))};
    commands.beginRenderPass(vk::RenderPassBeginInfo(swapChain_->GetRenderPass(),
                                                     swapChain_->GetFrameBuffer(imageIndex_),
                                                     vk::Rect2D({0, 0}, extent), clears),
                             vk::SubpassContents::eInline);
    commands.setViewport(0, MakeFrameViewport(extent));
    commands.setScissor(0, vk::Rect2D({0, 0}, extent));
}

void VkeRenderer::EndSwapChainRenderPass(vk::CommandBuffer commands)
{
    commands.endRenderPass();
}

void VkeRenderer::EndFrame()
{
    vk::CommandBuffer commands = commandBuffers_[frameIndex_];
    commands.end();
    const vk::Result result = swapChain_->SubmitAndPresent(&commands, imageIndex_);
    // A suboptimal or out-of-date present, or a pending resize, rebuilds the chain after
    // presenting and clears the flag. Any other non-success result throws.
    if (result == vk::Result::eErrorOutOfDateKHR || result == vk::Result::eSuboptimalKHR ||
        window_.WasResized()) {
        window_.ResetResizedFlag();
        RecreateSwapChain();
    } else if (result != vk::Result::eSuccess) {
        throw vk::SystemError(vk::make_error_code(result), "Failed to present swap chain image");
    }
    // The slot advances even when the chain was just rebuilt.
    frameIndex_ = (frameIndex_ + 1) % MaxFramesInFlight;
}

} // namespace cvn
