#pragma once
// Owns every run-time service and runs the main loop. Members are built in
// declaration order and released in reverse; the configuration goes last and
// writes the file.

#include "app/ClockThread.h"
#include "app/Config.h"
#include "app/FrameEvents.h"
#include "app/SimulationThread.h"
#include "app/Window.h"
#include "audio/AudioCommandDispatcher.h"
#include "audio/AudioThread.h"
#include "input/InputManager.h"
#include "render/FrameStats.h"
#include "render/VkeDeletionQueue.h"
#include "render/VkeDevice.h"
#include "render/VkeRenderer.h"
#include "scene/AssetFolder.h"

#include <array>
#include <memory>
#include <mutex>

namespace cvn {

class Application final : private FrameEventHandler
{
public:
    explicit Application(std::unique_ptr<Config> config);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The main loop; returns when the user quits.
    void Run();

    // Called once by the game's start-up after it has reset the game clock.
    void StartClockThread() { clockThread_.Start(); }

    // Waits for the device, flushes the deletion queues (frame slots, then the
    // general one) and waits again.
    void WaitIdle();

    std::unique_ptr<Config> config;

private:
    void SwitchFullScreen() override;
    void Forward(SDL_Event& event) override;
    bool QuitHeld() override;
    void RunLoop();
    void RenderFrame();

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
    ClockThread clockThread_;
    std::mutex simulationMutex_;
    SimulationThread simulationThread_;
    std::unique_ptr<FrameStats> frameStats_; // lives while the loop runs
};

} // namespace cvn
