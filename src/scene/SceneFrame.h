#pragma once
// One frame of the scene, from the cameras to the presented image: the views
// become the frame's camera, the scene block is filled from the camera, the
// light and the fog, the render systems write their blocks, and the world
// (only while root list 0 has objects), the polygon instances and the blits
// are recorded, cleared to the clear colour. The Application, the GPU tests
// and the benchmark all draw through it.

#include "render/VkeDeletionQueue.h"
#include "render/VkeDescriptorAllocator.h"
#include "render/VkeRenderer.h"
#include "render/VkeTexture.h"
#include "scene/BlitRenderSystem.h"
#include "scene/PolyRenderSystem.h"
#include "scene/RenderCamera.h"
#include "scene/WorldRenderSystem.h"

#include <array>
#include <memory>
#include <vector>

namespace cvn {

class ModelManager;
class TextureManager;

struct SceneFrameServices
{
    VkeDevice& device;
    VkeRenderer& renderer;
    // Per frame slot.
    std::array<VkeDeletionQueue*, MaxFramesInFlight> deletionQueues;
    // For the two scene descriptor sets, which live as long as the frame object.
    VkeDescriptorAllocator& globalAllocator;
    SamplerCache& samplers;
    const VkeTexture& missingTexture;
    // Pointed at the recorded slot's deletion queue each frame; may be null.
    TextureManager* textureManager = nullptr;
    ModelManager* modelManager = nullptr;
    float drawDistanceBias = 1.0f;
};

class SceneFrame
{
public:
    explicit SceneFrame(const SceneFrameServices& services);
    ~SceneFrame();
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // Cameras, then the recorded and presented frame. False when the swap
    // chain had to be rebuilt: nothing was recorded and no queue flushed.
    bool Render();

    [[nodiscard]] const RenderCamera& Camera() const { return camera_; }
    [[nodiscard]] const WorldRenderSystem& World() const { return *world_; }
    // The block of the last recorded frame.
    [[nodiscard]] const SceneUbo& LastSceneUbo() const { return sceneUbo_; }

private:
    // The camera, the light and the fog (zero when off).
    [[nodiscard]] SceneUbo BuildSceneUbo() const;

    SceneFrameServices services_;
    std::vector<std::unique_ptr<VkeBuffer>> sceneBuffers_;
    std::unique_ptr<VkeDescriptorSetLayout> sceneLayout_;
    std::vector<vk::DescriptorSet> sceneSets_;
    std::unique_ptr<BlitRenderSystem> blits_;
    std::unique_ptr<PolyRenderSystem> polys_;
    std::unique_ptr<WorldRenderSystem> world_;
    RenderCamera camera_;
    SceneUbo sceneUbo_{};
};

} // namespace cvn
