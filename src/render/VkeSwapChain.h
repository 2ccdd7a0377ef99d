#pragma once
// Everything that depends on the window surface and its size: the swap chain
// and its images, a multisampled colour and a depth image per swap-chain image,
// the one render pass of the program, the framebuffers, and the semaphores and
// fences of the two frames in flight (the render-finished semaphores: one per
// image). A changed surface means a new object,
// built while the old one still exists.

#include "render/SwapChainChoices.h"
#include "render/VkeDevice.h"

#include <array>
#include <memory>
#include <vector>

namespace cvn {

struct SwapChainSettings
{
    vk::Extent2D extent;
    vk::PresentModeKHR presentMode = vk::PresentModeKHR::eFifo;
    vk::SampleCountFlagBits sampleCount = vk::SampleCountFlagBits::e1;

    // Lowers the sample count to one that the device's framebuffers support,
    // with a warning; throws when not even 1 is supported.
    void ChooseSampleCount(const VkeDevice& device);
};

class VkeSwapChain
{
public:
    VkeSwapChain(VkeDevice& device, const SwapChainSettings& settings);
    VkeSwapChain(VkeDevice& device, const SwapChainSettings& settings,
                 std::shared_ptr<VkeSwapChain> previous);
    ~VkeSwapChain();
    VkeSwapChain(const VkeSwapChain&) = delete;
    VkeSwapChain& operator=(const VkeSwapChain&) = delete;

    // SUCCESS, NOT_READY, TIMEOUT or SUBOPTIMAL_KHR; other results throw (out of
    // date: the bindings' out-of-date exception).
    vk::Result AcquireNextImage(uint32_t* imageIndex);
    // SUCCESS, SUBOPTIMAL_KHR or ERROR_OUT_OF_DATE_KHR; switches the frame slot.
    vk::Result SubmitAndPresent(const vk::CommandBuffer* commands, uint32_t imageIndex);

    vk::RenderPass GetRenderPass() const { return renderPass_; }
    vk::Framebuffer GetFrameBuffer(uint32_t index) const { return framebuffers_[index]; }
    vk::Extent2D GetExtent() const { return extent_; }
    vk::Format GetImageFormat() const { return imageFormat_; }
    vk::Format GetDepthFormat() const { return depthFormat_; }
    vk::SampleCountFlagBits GetSampleCount() const { return settings_.sampleCount; }
    size_t ImageCount() const { return images_.size(); }
    vk::Image GetImage(uint32_t index) const { return images_[index]; }
    vk::SwapchainKHR GetHandle() const { return swapChain_; }
    bool HasPrevious() const { return previous_ != nullptr; }

private:
    void Init();
    void CreateSwapChain();
    void CreateImageViews();
    void CreateRenderPass();
    void CreateColorResources();
    void CreateDepthResources();
    void CreateFramebuffers();
    void CreateSyncObjects();
    vk::Format FindDepthFormat() const;
    vk::ImageView CreateView(vk::Image image, vk::Format format, vk::ImageAspectFlags aspect);
    void CreateAttachmentImage(vk::Format format, vk::ImageUsageFlags usage, VkImage* image,
                               VkeAllocationHandle* allocation);
    void WaitForFence(vk::Fence fence);
    void Destroy();

    VkeDevice& device_;
    vk::Format imageFormat_ = vk::Format::eUndefined;
    vk::Format depthFormat_ = vk::Format::eUndefined;
    vk::Extent2D extent_;
    std::vector<vk::Framebuffer> framebuffers_;
    vk::RenderPass renderPass_;
    std::vector<VkeAllocationHandle> colorAllocations_;
    std::vector<VkImage> colorImages_;
    std::vector<vk::ImageView> colorViews_;
    std::vector<VkeAllocationHandle> depthAllocations_;
    std::vector<VkImage> depthImages_;
    std::vector<vk::ImageView> depthViews_;
    std::vector<vk::Image> images_;
    std::vector<vk::ImageView> imageViews_;
    SwapChainSettings settings_;
    vk::SwapchainKHR swapChain_;
    std::shared_ptr<VkeSwapChain> previous_;
    std::array<vk::Semaphore, MaxFramesInFlight> imageAvailable_{};
    // One per swap-chain image: a presentation is known to have consumed its
    // semaphore only once its image is acquired again.
    std::vector<vk::Semaphore> renderFinished_;
    std::array<vk::Fence, MaxFramesInFlight> inFlight_{};
    std::vector<vk::Fence> imageFences_;
    uint32_t currentFrame_ = 0;
};

} // namespace cvn
