/*
 * Builds the frame's services on the caller's device: a renderer, one deletion queue per frame
 * slot, a descriptor allocator for uniform buffers and the missing texture. It then lays the
 * screen out from the swap chain's extent, resets the world and hands all of these to a
 * SceneFrame. Teardown idles the device, empties blits, world, frame and loaders, and flushes
 * every queue. Only then does it point the managers at the caller's release queue and drop what
 * the rig owns.
 */
#include "SceneFrameRig.h"

#include "app/Window.h"
#include "core/Config.h"
#include "render/ImageDecoding.h"
#include "scene/Blits.h"
#include "scene/ModelManager.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ResetWorld.h"
#include "scene/ScreenLayout.h"
#include "scene/TextureManager.h"

namespace cvn::test {
namespace {

// The allocator's pools hold two sets, with one uniform-buffer descriptor per set by ratio.
constexpr std::uint32_t kGlobalDescriptorSets = 2;
constexpr float kDescriptorsPerSet = 1.0f;

} // namespace

SceneFrameRig::SceneFrameRig(const SceneFrameRigServices& services) : services_(services)
{
    VkeDevice& device = services_.device;
    renderer_ = std::make_unique<VkeRenderer>(services_.window, device, services_.config);
    // There is one queue per frame slot, but the SceneFrame below is given slots 0 and 1 by index.
    for (auto& queue : frameQueues_) {
        queue = std::make_unique<VkeDeletionQueue>(device);
    }
    globalAllocator_ = VkeDescriptorAllocator::Builder(device)
                           .SetMaxSets(kGlobalDescriptorSets)
                           .AddPoolRatio(vk::DescriptorType::eUniformBuffer, kDescriptorsPerSet)
                           .Build();
    missing_ =
        std::make_unique<VkeTexture>(device, services_.samplers, kMissingTexturePng, kImageTypePng);
    const vk::Extent2D extent = renderer_->GetSwapChain().GetExtent();
    // A HUD bias of 0 keeps the HUD layout inside the 4:3 area, as ScreenLayoutTest shows for
    // 1920x1080.
    SetScreenLayout(extent.width, extent.height, 0.0f);
    ResetWorld();
    frame_ = std::make_unique<SceneFrame>(
        SceneFrameServices{device,
                           *renderer_,
                           {frameQueues_[0].get(), frameQueues_[1].get()},
                           *globalAllocator_,
                           services_.samplers,
                           *missing_,
                           &services_.textureManager,
                           &services_.modelManager,
                           1.0f});
}

SceneFrameRig::~SceneFrameRig()
{
    VkeDevice& device = services_.device;
    // The GPU must be done with the frame before the blits and world objects it draws are
    // released.
    device.WaitIdle();
    ClearBlits();
    ResetWorld();
    frame_.reset();
    ClearObjectLoaders();
    // Waiting again ensures nothing the loaders or frame just queued is still in use when the
    // queues are flushed.
    device.WaitIdle();
    for (auto& queue : frameQueues_) {
        queue->Flush();
    }
    services_.releases.Flush();
    // The managers outlive the rig, so their later releases must go to a queue that still exists
    // once frameQueues_ is emptied below.
    services_.textureManager.currentDeletionQueue = &services_.releases;
    services_.modelManager.currentDeletionQueue = &services_.releases;
    missing_.reset();
    globalAllocator_.reset();
    frameQueues_ = {};
    renderer_.reset();
}

} // namespace cvn::test
