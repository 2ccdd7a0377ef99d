#include "app/Application.h"

#include "app/ProgramInfo.h"
#include "game/frontend/Game.h"
#include "game/race/SimTick.h"

namespace cvn {

Application::Application(std::unique_ptr<Config> cfg)
    : config(std::move(cfg)), assetFolder_(config.get()), window_(config.get(), kProgramTitle),
      device_(window_), deletionQueues_{VkeDeletionQueue(device_), VkeDeletionQueue(device_),
                                        VkeDeletionQueue(device_)},
      renderer_(window_, device_, *config), inputManager_(config.get()),
      audioThread_(assetFolder_, audioDispatcher_), simulationThread_(&simulationMutex_, SimTick)
{
    assetFolder_.Check();
}

Application::~Application()
{
    WaitIdle();
}

void Application::WaitIdle()
{
    device_.WaitIdle();
    for (size_t slot = 0; slot < MaxFramesInFlight; ++slot) {
        deletionQueues_[1 + slot].Flush();
    }
    deletionQueues_[kGeneralDeletionQueue].Flush();
    device_.WaitIdle();
}

void Application::Run()
{
    try {
        RunLoop();
    } catch (...) {
        // Nothing GPU-side may be destroyed while a frame could still use it.
        WaitIdle();
        throw;
    }
    WaitIdle();
    simulationThread_.Stop();
    clockThread_.Stop();
    audioThread_.Stop();
}

void Application::RunLoop()
{
    frameStats_ = std::make_unique<FrameStats>(device_);
    InitGame(this);
    simulationThread_.Start();

    bool running = true;
    while (running) {
        inputManager_.BeginFrame();
        running = PollFrameEvents(*this);
        frameStats_->Tick();
        UpdateGame(this);
        RenderFrame();
    }
}

void Application::RenderFrame()
{
    vk::CommandBuffer commands = renderer_.BeginFrame();
    if (!commands) {
        return;
    }
    const uint32_t slot = renderer_.GetFrameIndex();
    renderer_.BeginSwapChainRenderPass(commands);
    renderer_.EndSwapChainRenderPass(commands);
    renderer_.EndFrame();
    deletionQueues_[1 + slot].Flush();
    frameStats_->End();
}

void Application::SwitchFullScreen()
{
    window_.SetMode(ToggledDisplayMode(config->display.mode));
}

void Application::Forward(SDL_Event& event)
{
    inputManager_.HandleEvent(event);
}

bool Application::QuitHeld()
{
    return inputManager_.IsHeld(kControlQuit);
}

} // namespace cvn
