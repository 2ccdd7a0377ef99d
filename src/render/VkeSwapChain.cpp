/*
 * Builds and owns one swap-chain generation. That means the presentable images and their views, a
 * render pass that clears colour and depth (plus a single-sample resolve target when
 * multisampled), transient per-image multisample colour and depth images, framebuffers and sync
 * objects. Init creates these in a fixed order and, on any failure, tears down what exists and
 * rethrows. A replacement chain is given its predecessor only so it can pass it to Vulkan as the
 * old swapchain. AcquireNextImage and SubmitAndPresent share a slot counter that cycles
 * MaxFramesInFlight fences and image-available semaphores, while render-finished semaphores and
 * image fences are kept per image.
 */
#include "render/VkeSwapChain.h"

#include <spdlog/spdlog.h>

#include <limits>

namespace cvn {
namespace {

constexpr uint64_t kNoTimeout = std::numeric_limits<uint64_t>::max();
constexpr float kAttachmentPriority = 1.0f;
constexpr std::array kDepthCandidates{vk::Format::eD32Sfloat, vk::Format::eD32SfloatS8Uint,
                                      vk::Format::eD24UnormS8Uint};

} // namespace

void SwapChainSettings::ChooseSampleCount(const VkeDevice& device)
{
    const vk::PhysicalDeviceLimits& limits = device.GetProperties().limits;
    // The colour and depth sample-count masks are intersected, so the chosen count works for both
    // attachments. A warning is logged only when the request was lowered.
    const SampleCountChoice choice = cvn::ChooseSampleCount(
        static_cast<uint32_t>(sampleCount),
        limits.framebufferColorSampleCounts & limits.framebufferDepthSampleCounts);
    if (choice.loweredFromRequest) {
        spdlog::warn("The specified MSAA sample count provided was not supported by your device. "
                     "Fellback to a value of {}.",
                     static_cast<uint32_t>(choice.samples));
    }
    sampleCount = choice.samples;
}

VkeSwapChain::VkeSwapChain(VkeDevice& device, const SwapChainSettings& settings)
    : device_(device), settings_(settings)
{
    Init();
}

VkeSwapChain::VkeSwapChain(VkeDevice& device, const SwapChainSettings& settings,
                           std::shared_ptr<VkeSwapChain> previous)
    : device_(device), settings_(settings), previous_(std::move(previous))
{
    Init();
    // previous_ is needed only while CreateSwapChain runs. Dropping it here means this chain does
    // not keep its predecessor alive.
    previous_.reset();
}

VkeSwapChain::~VkeSwapChain()
{
    Destroy();
}

void VkeSwapChain::Init()
{
    // The order matters. CreateRenderPass sets depthFormat_, which CreateDepthResources needs, and
    // the framebuffers need every view created before them.
    try {
        CreateSwapChain();
        CreateImageViews();
        CreateRenderPass();
        if (settings_.sampleCount != vk::SampleCountFlagBits::e1) {
            CreateColorResources();
        }
        CreateDepthResources();
        CreateFramebuffers();
        CreateSyncObjects();
    } catch (...) {
        // Destroy copes with a partly built state. It walks only the vectors that were filled, and
        // it guards the swap chain handle. This rethrows after dropping previous_.
        Destroy();
        previous_.reset();
        throw;
    }
}

void VkeSwapChain::CreateSwapChain()
{
    const SwapChainSupport support = device_.QuerySwapChainSupport(device_.GetPhysicalDevice());
    const vk::SurfaceFormatKHR format = ChooseSurfaceFormat(support.formats);
    const PresentModeChoice present =
        ChoosePresentMode(support.presentModes, settings_.presentMode);
    spdlog::info("{}", present.logText);
    const vk::Extent2D extent = ChooseExtent(support.capabilities, settings_.extent);

    const QueueFamilyIndices& families = device_.GetQueueFamilies();
    // Used only for concurrent sharing, when graphics and present are different families.
    const std::array<uint32_t, 2> familyList{families.graphicsFamily, families.presentFamily};
    vk::SwapchainCreateInfoKHR info(
        {}, device_.GetSurface(), ChooseImageCount(support.capabilities), format.format,
        format.colorSpace, extent, 1, vk::ImageUsageFlagBits::eColorAttachment);
    if (families.graphicsFamily != families.presentFamily) {
        // Concurrent sharing lets both families use the images without queue ownership transfers.
        info.setImageSharingMode(vk::SharingMode::eConcurrent);
        info.setQueueFamilyIndices(familyList);
    } else {
        info.setImageSharingMode(vk::SharingMode::eExclusive);
    }
    info.setPreTransform(support.capabilities.currentTransform);
    info.setCompositeAlpha(vk::CompositeAlphaFlagBitsKHR::eOpaque);
    info.setPresentMode(present.mode);
    info.setClipped(VK_TRUE);
    // previous_ keeps the old chain alive through this create call, which can then reuse its
    // resources.
    info.setOldSwapchain(previous_ ? previous_->swapChain_ : vk::SwapchainKHR());

    swapChain_ = device_.GetDevice().createSwapchainKHR(info);
    // The driver may return more images than were requested. Every per-image vector below is sized
    // from images_.
    images_ = device_.GetDevice().getSwapchainImagesKHR(swapChain_);
    imageFormat_ = format.format;
    extent_ = extent;
}

vk::ImageView VkeSwapChain::CreateView(vk::Image image, vk::Format format,
                                       vk::ImageAspectFlags aspect)
{
    return device_.GetDevice().createImageView(
        vk::ImageViewCreateInfo({}, image, vk::ImageViewType::e2D, format, {},
                                vk::ImageSubresourceRange(aspect, 0, 1, 0, 1)));
}

void VkeSwapChain::CreateImageViews()
{
    for (vk::Image image : images_) {
        imageViews_.push_back(CreateView(image, imageFormat_, vk::ImageAspectFlagBits::eColor));
    }
}

void VkeSwapChain::CreateRenderPass()
{
    using L = vk::ImageLayout;
    const bool multisampled = settings_.sampleCount != vk::SampleCountFlagBits::e1;
    // Takes the first candidate that supports depth attachments with optimal tiling. If none does,
    // FindSupportedFormat throws.
    depthFormat_ = FindDepthFormat();
    // A multisampled colour attachment is resolved into the swap-chain image
    // and never read afterwards: it is transient, so nothing is stored.
    std::vector<vk::AttachmentDescription> attachments{
        {{},
         imageFormat_,
         settings_.sampleCount,
         vk::AttachmentLoadOp::eClear,
         multisampled ? vk::AttachmentStoreOp::eDontCare : vk::AttachmentStoreOp::eStore,
         vk::AttachmentLoadOp::eDontCare,
         vk::AttachmentStoreOp::eDontCare,
         L::eUndefined,
         multisampled ? L::eColorAttachmentOptimal : L::ePresentSrcKHR},
        {{},
         depthFormat_,
         settings_.sampleCount,
         vk::AttachmentLoadOp::eClear,
         vk::AttachmentStoreOp::eDontCare,
         vk::AttachmentLoadOp::eDontCare,
         vk::AttachmentStoreOp::eDontCare,
         L::eUndefined,
         L::eDepthStencilAttachmentOptimal}};
    // Attachment index 2 must match the framebuffer view order: colour, depth, then swap-chain
    // image.
    if (multisampled) {
        attachments.push_back({{},
                               imageFormat_,
                               vk::SampleCountFlagBits::e1,
                               vk::AttachmentLoadOp::eDontCare,
                               vk::AttachmentStoreOp::eStore,
                               vk::AttachmentLoadOp::eDontCare,
                               vk::AttachmentStoreOp::eDontCare,
                               L::eUndefined,
                               L::ePresentSrcKHR});
    }
    const vk::AttachmentReference color(0, L::eColorAttachmentOptimal);
    const vk::AttachmentReference depth(1, L::eDepthStencilAttachmentOptimal);
    // Used only when multisampled. Otherwise index 2 does not exist.
    const vk::AttachmentReference resolve(2, L::eColorAttachmentOptimal);
    vk::SubpassDescription subpass;
    subpass.setPipelineBindPoint(vk::PipelineBindPoint::eGraphics);
    subpass.setColorAttachments(color);
    if (multisampled) {
        subpass.setResolveAttachments(resolve);
    }
    subpass.setPDepthStencilAttachment(&depth);
    const vk::PipelineStageFlags stages = vk::PipelineStageFlagBits::eColorAttachmentOutput |
                                          vk::PipelineStageFlagBits::eEarlyFragmentTests;
    // External work writing colour or depth must complete before this subpass writes them. The
    // colour-output stage also matches the image-available semaphore wait in SubmitAndPresent.
    vk::SubpassDependency dependency(VK_SUBPASS_EXTERNAL, 0, stages, stages, {},
                                     vk::AccessFlagBits::eColorAttachmentWrite |
                                         vk::AccessFlagBits::eDepthStencilAttachmentWrite);
    renderPass_ = device_.GetDevice().createRenderPass(
        vk::RenderPassCreateInfo({}, attachments, subpass, dependency));
}

// The multisampled colour and the depth images are cleared when the pass
// begins and never stored (the colour is resolved): transient, in lazily
// allocated memory where the device offers it.
void VkeSwapChain::CreateAttachmentImage(vk::Format format, vk::ImageUsageFlags usage,
                                         VkImage* image, VkeAllocationHandle* allocation)
{
    // Same size as the swap chain, with one mip level and one layer. The sample count is the
    // settings' count, which for depth also applies when it is single-sample.
    vk::ImageCreateInfo info({}, vk::ImageType::e2D, format, {extent_.width, extent_.height, 1}, 1,
                             1, settings_.sampleCount, vk::ImageTiling::eOptimal,
                             usage | vk::ImageUsageFlagBits::eTransientAttachment,
                             vk::SharingMode::eExclusive, {}, vk::ImageLayout::eUndefined);
    // kAttachmentPriority takes effect only where the device supports memory priority (see
    // VkeDevice::CreateImage).
    device_.CreateImage(info, vk::MemoryPropertyFlagBits::eDeviceLocal, image, allocation,
                        MemoryUsage::GpuOnly, kAttachmentPriority);
}

void VkeSwapChain::CreateColorResources()
{
    // One multisample colour image per swap-chain image, not per frame slot.
    for (size_t i = 0; i < images_.size(); ++i) {
        VkImage image = VK_NULL_HANDLE;
        VkeAllocationHandle allocation = nullptr;
        CreateAttachmentImage(imageFormat_, vk::ImageUsageFlagBits::eColorAttachment, &image,
                              &allocation);
        colorImages_.push_back(image);
        colorAllocations_.push_back(allocation);
        colorViews_.push_back(CreateView(image, imageFormat_, vk::ImageAspectFlagBits::eColor));
    }
}

void VkeSwapChain::CreateDepthResources()
{
    // Also one depth image per swap-chain image, so framebuffer i uses attachments i only.
    for (size_t i = 0; i < images_.size(); ++i) {
        VkImage image = VK_NULL_HANDLE;
        VkeAllocationHandle allocation = nullptr;
        CreateAttachmentImage(depthFormat_, vk::ImageUsageFlagBits::eDepthStencilAttachment, &image,
                              &allocation);
        depthImages_.push_back(image);
        depthAllocations_.push_back(allocation);
        depthViews_.push_back(CreateView(image, depthFormat_, vk::ImageAspectFlagBits::eDepth));
    }
}

vk::Format VkeSwapChain::FindDepthFormat() const
{
    return device_.FindSupportedFormat(kDepthCandidates, vk::ImageTiling::eOptimal,
                                       vk::FormatFeatureFlagBits::eDepthStencilAttachment);
}

void VkeSwapChain::CreateFramebuffers()
{
    for (size_t i = 0; i < images_.size(); ++i) {
        std::vector<vk::ImageView> views;
        // The view order follows the attachment indices in CreateRenderPass.
        if (settings_.sampleCount == vk::SampleCountFlagBits::e1) {
            views = {imageViews_[i], depthViews_[i]};
        } else {
            views = {colorViews_[i], depthViews_[i], imageViews_[i]};
        }
        framebuffers_.push_back(device_.GetDevice().createFramebuffer(
            vk::FramebufferCreateInfo({}, renderPass_, views, extent_.width, extent_.height, 1)));
    }
}

void VkeSwapChain::CreateSyncObjects()
{
    // A null entry means no submission has used that image yet.
    imageFences_.assign(images_.size(), nullptr);
    const vk::Device device = device_.GetDevice();
    for (uint32_t i = 0; i < MaxFramesInFlight; ++i) {
        imageAvailable_[i] = device.createSemaphore({});
        // Created signalled, so the first wait on each slot in AcquireNextImage returns at once.
        inFlight_[i] = device.createFence(vk::FenceCreateInfo(vk::FenceCreateFlagBits::eSignaled));
    }
    for (size_t i = 0; i < images_.size(); ++i) {
        // Indexed by image, so each present waits on the semaphore of its own image.
        renderFinished_.push_back(device.createSemaphore({}));
    }
}

void VkeSwapChain::WaitForFence(vk::Fence fence)
{
    // waitForFences passes only success and timeout through. With kNoTimeout a timeout is not
    // expected, and if one occurs it is turned into an exception here.
    const vk::Result result = device_.GetDevice().waitForFences(fence, VK_TRUE, kNoTimeout);
    if (result == vk::Result::eTimeout) {
        vk::resultCheck(result, "Failed while waiting for \"in-flight\" fence");
    }
}

vk::Result VkeSwapChain::AcquireNextImage(uint32_t* imageIndex)
{
    // Waiting on the slot's fence ensures the slot's semaphore is no longer in use by an earlier
    // submission. If acquire then fails, the fence stays signalled, so the next call does not
    // block.
    WaitForFence(inFlight_[currentFrame_]);
    const vk::ResultValue<uint32_t> acquired = device_.GetDevice().acquireNextImageKHR(
        swapChain_, kNoTimeout, imageAvailable_[currentFrame_], nullptr);
    *imageIndex = acquired.value;
    return acquired.result;
}

vk::Result VkeSwapChain::SubmitAndPresent(const vk::CommandBuffer* commands, uint32_t imageIndex)
{
    // The image may still be in flight under another slot's fence. Waiting here prevents two
    // submissions from rendering into it at once.
    if (imageFences_[imageIndex]) {
        WaitForFence(imageFences_[imageIndex]);
    }
    imageFences_[imageIndex] = inFlight_[currentFrame_];
    // The fence is reset only just before the submit that signals it. A reset before acquire would
    // leave it unsignalled if acquire threw, and the next wait would never return.
    device_.GetDevice().resetFences(inFlight_[currentFrame_]);

    const vk::PipelineStageFlags waitStage = vk::PipelineStageFlagBits::eColorAttachmentOutput;
    // The submit waits on image-available at the colour-output stage, then signals this image's
    // render-finished semaphore and the slot fence.
    vk::SubmitInfo submit(imageAvailable_[currentFrame_], waitStage, *commands,
                          renderFinished_[imageIndex]);
    device_.GetGraphicsQueue()->Submit(submit, inFlight_[currentFrame_]);

    vk::PresentInfoKHR present(renderFinished_[imageIndex], swapChain_, imageIndex);
    vk::Result result = vk::Result::eSuccess;
    try {
        result = device_.GetGraphicsQueue()->Present(present);
    } catch (const vk::OutOfDateKHRError&) {
        result = vk::Result::eErrorOutOfDateKHR;
    }
    // The slot advances even when the present reported out of date.
    currentFrame_ = (currentFrame_ + 1) % MaxFramesInFlight;
    return result;
}

void VkeSwapChain::Destroy()
{
    // Every container is cleared and every handle reset to null, so a repeated call destroys
    // nothing twice. Swap-chain images are owned by the chain and get no separate destroy.
    const vk::Device device = device_.GetDevice();
    VkeAllocator& allocator = device_.GetAllocator();
    for (vk::ImageView view : imageViews_) {
        device.destroyImageView(view);
    }
    imageViews_.clear();
    if (swapChain_) {
        device.destroySwapchainKHR(swapChain_);
        swapChain_ = nullptr;
    }
    // The loop runs over images rather than views. A view exists only if its creation succeeded,
    // hence the size check.
    for (size_t i = 0; i < depthImages_.size(); ++i) {
        if (i < depthViews_.size()) {
            device.destroyImageView(depthViews_[i]);
        }
        allocator.DestroyImage(depthImages_[i], depthAllocations_[i]);
    }
    for (size_t i = 0; i < colorImages_.size(); ++i) {
        if (i < colorViews_.size()) {
            device.destroyImageView(colorViews_[i]);
        }
        allocator.DestroyImage(colorImages_[i], colorAllocations_[i]);
    }
    depthImages_.clear();
    depthViews_.clear();
    depthAllocations_.clear();
    colorImages_.clear();
    colorViews_.clear();
    colorAllocations_.clear();
    for (vk::Framebuffer framebuffer : framebuffers_) {
        device.destroyFramebuffer(framebuffer);
    }
    framebuffers_.clear();
    device.destroyRenderPass(renderPass_);
    renderPass_ = nullptr;
    for (vk::Semaphore semaphore : renderFinished_) {
        device.destroySemaphore(semaphore);
    }
    renderFinished_.clear();
    for (uint32_t i = 0; i < MaxFramesInFlight; ++i) {
        device.destroySemaphore(imageAvailable_[i]);
        device.destroyFence(inFlight_[i]);
        imageAvailable_[i] = nullptr;
        inFlight_[i] = nullptr;
    }
    imageFences_.clear();
}

} // namespace cvn
