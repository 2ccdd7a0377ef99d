/*
 * Owns the per-slot scene uniform buffers and descriptor sets and the three render systems, and
 * drives one frame through them. Render sets the camera from view 0 and begins the frame. It
 * points the asset managers at the slot's deletion queue and writes the scene block. Every system
 * writes its blocks before the render pass opens; inside the pass the world, polygons and blits
 * are recorded. After the frame ends, the slot's deletion queue is flushed.
 */
#include "scene/SceneFrame.h"

#include "render/SceneBlock.h"
#include "render/VkeDescriptorWriter.h"
#include "scene/Fog.h"
#include "scene/ModelManager.h"
#include "scene/PolyInstances.h"
#include "scene/SceneColours.h"
#include "scene/SceneLight.h"
#include "scene/TextureManager.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

namespace cvn {

SceneFrame::SceneFrame(const SceneFrameServices& services) : services_(services)
{
    VkeDevice& device = services_.device;
    // Each scene buffer holds one SceneUbo at the device's minimum uniform offset alignment.
    const vk::DeviceSize alignment = device.GetProperties().limits.minUniformBufferOffsetAlignment;
    sceneLayout_ = CreateSceneSetLayout(device);
    // One buffer and one set per frame slot, so the block for one slot is written while another
    // slot's may still be read.
    for (std::uint32_t slot = 0; slot < MaxFramesInFlight; ++slot) {
        sceneBuffers_.push_back(std::make_unique<VkeBuffer>(
            device, sizeof(SceneUbo), 1, vk::BufferUsageFlagBits::eUniformBuffer,
            vk::MemoryPropertyFlagBits::eHostVisible, alignment,
            AllocationMapped | AllocationHostSequentialWrite));
        // Binding 0 of each set points at that slot's buffer; sceneSets_ and sceneBuffers_ stay
        // paired by index.
        sceneSets_.push_back(VkeDescriptorWriter(*sceneLayout_, services_.globalAllocator)
                                 .WriteBuffer(0, sceneBuffers_.back()->DescriptorInfo())
                                 .Build());
    }
    const VkeSwapChain& swapChain = services_.renderer.GetSwapChain();
    // Every system builds its pipeline for the swap chain's render pass and sample count and
    // shares the scene layout.
    const PipelineTarget target{swapChain.GetRenderPass(), swapChain.GetSampleCount()};
    const vk::DescriptorSetLayout scene = sceneLayout_->GetLayout();
    blits_ = std::make_unique<BlitRenderSystem>(device, target, scene, services_.samplers,
                                                services_.missingTexture);
    polys_ = std::make_unique<PolyRenderSystem>(device, target, scene, services_.samplers,
                                                services_.missingTexture);
    world_ = std::make_unique<WorldRenderSystem>(device, target, scene, services_.missingTexture);
    // The bias is read only here; a later change to the services does not reach the camera.
    camera_.SetDrawDistance(services_.drawDistanceBias);
}

SceneFrame::~SceneFrame() = default;

bool SceneFrame::Render()
{
    // Cameras first: view 0's record then supplies the field of view, near, far and view matrix; a
    // 1920×1080 extent gives aspect 1.778.
    UpdateScreenCameras();
    const ViewRecord& view0 = gViewRecords[0];
    const vk::Extent2D extent = services_.renderer.GetSwapChain().GetExtent();
    camera_.SetPerspective(view0.fov_v,
                           static_cast<float>(extent.width) / static_cast<float>(extent.height),
                           view0.near_distance, view0.far_distance);
    camera_.SetView(view0.view_matrix, gScreenCameras[0].matrix);

    // Set before the frame begins, so this frame's pass clears to it.
    services_.renderer.SetClearColor(ClearColor);
    const vk::CommandBuffer commands = services_.renderer.BeginFrame();
    // A null command buffer means nothing is recorded and no deletion queue is flushed, though the
    // camera is already updated.
    if (!commands) {
        return false;
    }
    const std::uint32_t slot = services_.renderer.GetFrameIndex();
    const FrameInfo frame{slot,     services_.deletionQueues[slot],
                          commands, gViewRecords.data(),
                          &camera_, sceneSets_[slot]};
    // Resources the managers release during this frame go on this slot's queue, flushed at the end
    // of this call.
    if (services_.textureManager != nullptr) {
        services_.textureManager->currentDeletionQueue = services_.deletionQueues[slot];
    }
    if (services_.modelManager != nullptr) {
        services_.modelManager->currentDeletionQueue = services_.deletionQueues[slot];
    }

    world_->Begin(slot);
    gCurrentView = 0;
    gCurrentViewRecord = gViewRecords.data();
    // A negative head means root list 0 is empty: the world, the polygons and the late world pass
    // are skipped, and the light keeps its last vector.
    const std::int32_t root = gRootListHeads[0];
    gViewRecords[0].root = root;
    const bool worldShown = root >= 0;
    if (worldShown) {
        UpdateLightVector(gScreenCameras[0]);
    }
    // Kept as a copy for LastSceneUbo; written to the mapped buffer and flushed so the host writes
    // reach the device.
    sceneUbo_ = BuildSceneUbo();
    VkeBuffer& sceneBuffer = *sceneBuffers_[slot];
    sceneBuffer.WriteToBuffer(&sceneUbo_);
    sceneBuffer.Flush();

    const WorldRenderInfo worldInfo{0, gViewRecords.data(), WorldObjectTable};
    const PolyRenderInfo polyInfo{gPolyInstanceList.records.data(),
                                  static_cast<std::uint64_t>(gPolyInstanceList.count)};
    // Every system writes its blocks before the render pass begins.
    world_->Update(frame, worldInfo);
    polys_->Update(slot, polyInfo);
    blits_->Update(slot, GetBlitList());

    services_.renderer.BeginSwapChainRenderPass(commands);
    if (worldShown) {
        // The late world pass records after the polygon instances.
        world_->Render(frame, worldInfo);
        polys_->Render(frame, polyInfo);
        world_->RenderLate(frame, worldInfo);
    }
    blits_->Render(frame, GetBlitList());
    services_.renderer.EndSwapChainRenderPass(commands);
    services_.renderer.EndFrame();
    // Runs only after EndFrame, once this slot's frame is submitted.
    services_.deletionQueues[slot]->Flush();
    return true;
}

SceneUbo SceneFrame::BuildSceneUbo() const
{
    SceneCamera camera;
    camera.perspective = camera_.perspective;
    camera.view = camera_.view;
    camera.camera = camera_.camera;
    return MakeSceneUbo(camera, gSceneLight.vector, GetSceneFog());
}

} // namespace cvn
