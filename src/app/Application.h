#pragma once
// Owns every run-time service and runs the main loop. Members are built in
// declaration order and released in reverse; the configuration goes last and
// writes the file.

#include "app/FrameEvents.h"
#include "app/Window.h"
#include "assets/AssetFolder.h"
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioThread.h"
#include "core/ClockThread.h"
#include "core/Config.h"
#include "core/GameHost.h"
#include "core/SimulationThread.h"
#include "input/InputManager.h"
#include "render/FrameStats.h"
#include "render/SamplerCache.h"
#include "render/ShaderBlocks.h"
#include "render/VkeBuffer.h"
#include "render/VkeDeletionQueue.h"
#include "render/VkeDescriptorAllocator.h"
#include "render/VkeDescriptorSetLayout.h"
#include "render/VkeDevice.h"
#include "render/VkeRenderer.h"
#include "render/VkeTexture.h"
#include "scene/ModelManager.h"
#include "scene/SceneFrame.h"
#include "scene/TextureManager.h"
#include "scene/TransferManager.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace cvn {

class Application final : private FrameEventHandler, private GameHost
{
public:
    explicit Application(std::unique_ptr<Config> config);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The main loop; returns when the user quits.
    void Run();

    // Waits for the device, flushes the deletion queues (frame slots, then the
    // general one) and waits again.
    void WaitIdle();

    std::unique_ptr<Config> config;

private:
    Config& GetConfig() override { return *config; }
    void StartClockThread() override { clockThread_.Start(); }
    void SwitchFullScreen() override;
    void Forward(SDL_Event& event) override;
    bool QuitHeld() override;
    void RunLoop();
    void RenderFrame();
    std::unique_ptr<SceneFrame> CreateSceneFrame();

    static constexpr size_t kGeneralDeletionQueue = 0;

    AssetFolder assetFolder_;
    Window window_;
    VkeDevice device_;
    // [0] general, [1 + J] frame slot J.
    std::array<VkeDeletionQueue, 1 + MaxFramesInFlight> deletionQueues_;
    VkeRenderer renderer_;
    InputManager inputManager_;
    AudioCommandDispatcher audioDispatcher_;
    AudioThread audioThread_;
    // For sets that live for the whole run.
    std::unique_ptr<VkeDescriptorAllocator> globalDescriptorAllocator_;
    // One per frame slot, reset when the slot starts recording.
    SamplerCache samplerCache_;
    // Loads asset folders in the background for the game.
    TransferManager transferManager_;
    // GPU textures and models of the registered loaders; released ones go to
    // the deletion queue of the frame slot rendered last.
    TextureManager textureManager_;
    ModelManager modelManager_;
    // Drawn where a model's texture is missing.
    std::unique_ptr<VkeTexture> missingTexture_;
    ClockThread clockThread_;
    std::mutex simulationMutex_;
    SimulationThread simulationThread_;
    // These live while the loop runs, and after a failed loop until the device is idle.
    std::unique_ptr<SceneFrame> frame_;
    std::unique_ptr<FrameStats> frameStats_;
};

} // namespace cvn
