#pragma once
// The frame's services as the Application builds them (a renderer on the
// window, per-slot deletion queues, the scene sets' allocator, the missing
// texture) around a device, samplers and managers that the caller owns, and
// the SceneFrame drawn through them. The GPU frame test and the frame
// benchmark share it. The screen layout follows the swap chain and the world
// is reset; destruction empties the world, the blits and the loaders first.

#include "render/VkeDeletionQueue.h"
#include "render/VkeDescriptorAllocator.h"
#include "render/VkeRenderer.h"
#include "render/VkeTexture.h"
#include "scene/SceneFrame.h"

#include <array>
#include <memory>

namespace cvn {

class Config;
class ModelManager;
class SamplerCache;
class TextureManager;
class Window;

namespace test {

struct SceneFrameRigServices
{
    Window& window;
    VkeDevice& device;
    Config& config;
    SamplerCache& samplers;
    TextureManager& textureManager;
    ModelManager& modelManager;
    // Where the managers release into once the frame is gone.
    VkeDeletionQueue& releases;
};

class SceneFrameRig
{
public:
    explicit SceneFrameRig(const SceneFrameRigServices& services);
    ~SceneFrameRig();
    SceneFrameRig(const SceneFrameRig&) = delete;
    SceneFrameRig& operator=(const SceneFrameRig&) = delete;

    [[nodiscard]] SceneFrame& Frame() { return *frame_; }
    [[nodiscard]] const VkeRenderer& Renderer() const { return *renderer_; }

private:
    SceneFrameRigServices services_;
    std::unique_ptr<VkeRenderer> renderer_;
    std::array<std::unique_ptr<VkeDeletionQueue>, MaxFramesInFlight> frameQueues_;
    std::unique_ptr<VkeDescriptorAllocator> globalAllocator_;
    std::unique_ptr<VkeTexture> missing_;
    std::unique_ptr<SceneFrame> frame_;
};

} // namespace test
} // namespace cvn
