/*
 * Builds the engine's services, then runs the main loop: each frame reads input, advances the
 * game, renders and hands the frame to the observer, while the simulation, clock, transfer and
 * audio threads run beside it. The window, device, deletion queues, caches and managers are built
 * in the constructor. Run stops them in a fixed order once the loop ends. WaitIdle is the one
 * place that drains the GPU and the deletion queues, and both the destructor and Run's failure
 * path depend on it.
 */
#include "app/Application.h"

#include "app/FrameObserver.h"
#include "core/ProgramInfo.h"
#include "game/frontend/flow/Game.h"
#include "game/frontend/hud/RaceHudGeometry.h"
#include "game/race/SimTick.h"
#include "render/ImageDecoding.h"
#include "scene/Blits.h"

namespace cvn {
namespace {

// The global allocator serves at most two sets, with uniform buffers as its one descriptor type at
// a ratio of one per set.
constexpr uint32_t kGlobalDescriptorSets = 2;
constexpr float kDescriptorsPerSet = 1.0f;

} // namespace

Application::Application(std::unique_ptr<Config> cfg)
    : config(std::move(cfg)), assetFolder_(config.get()), window_(config.get(), kProgramTitle),
      device_(window_), deletionQueues_{VkeDeletionQueue(device_), VkeDeletionQueue(device_),
                                        VkeDeletionQueue(device_)},
      renderer_(window_, device_, *config), inputManager_(config.get(), simulationMutex_),
      audioThread_(assetFolder_, audioDispatcher_), samplerCache_(device_, *config),
      transferManager_(device_, &samplerCache_),
      textureManager_(device_, &deletionQueues_[kGeneralDeletionQueue], &samplerCache_),
      modelManager_(device_, &deletionQueues_[kGeneralDeletionQueue]),
      simulationThread_(&simulationMutex_, SimTick)
{
    // The allocator and the missing texture are built in the body because they need the device and
    // sampler cache to exist first.
    globalDescriptorAllocator_ =
        VkeDescriptorAllocator::Builder(device_)
            .SetMaxSets(kGlobalDescriptorSets)
            .AddPoolRatio(vk::DescriptorType::eUniformBuffer, kDescriptorsPerSet)
            .Build();
    missingTexture_ =
        std::make_unique<VkeTexture>(device_, samplerCache_, kMissingTexturePng, kImageTypePng);
    // The 2D elements and the HUD's track map follow every change of the window's size.
    window_.SetResizeHandler([] {
        ResetBlits();
        UpdateMapFrameGeometry();
    });
    // The asset folder is checked last, after every service it might be used with is in place.
    assetFolder_.Check();
}

Application::~Application()
{
    WaitIdle();
}

void Application::WaitIdle()
{
    device_.WaitIdle();
    // Frame-slot queues [1..MaxFramesInFlight] are flushed before the general queue [0]; the
    // device is idle first, so no recorded frame still uses what they release.
    for (size_t slot = 0; slot < MaxFramesInFlight; ++slot) {
        deletionQueues_[1 + slot].Flush();
    }
    deletionQueues_[kGeneralDeletionQueue].Flush();
    // The second wait covers any GPU work that flushing the queues may have submitted.
    device_.WaitIdle();
}

void Application::Run()
{
    // On failure, the GPU is drained before EndGame so nothing a frame still uses is torn down,
    // and the exception is rethrown. The threads are not stopped on that path.
    try {
        RunLoop();
    } catch (...) {
        // Nothing GPU-side may be destroyed while a frame could still use it.
        WaitIdle();
        EndGame();
        throw;
    }
    // On a normal exit, EndGame runs before WaitIdle, then the threads stop, and the frame objects
    // are released last, once the device is idle.
    EndGame();
    WaitIdle();
    simulationThread_.Stop();
    clockThread_.Stop();
    transferManager_.Stop();
    audioThread_.Stop();
    frameStats_.reset();
    frame_.reset();
}

std::unique_ptr<SceneFrame> Application::CreateSceneFrame()
{
    // The scene frame gets the two frame-slot deletion queues, [1] and [2], and the
    // general-purpose services shared for the whole run.
    SceneFrameServices services{device_,
                                renderer_,
                                {&deletionQueues_[1], &deletionQueues_[2]},
                                *globalDescriptorAllocator_,
                                samplerCache_,
                                *missingTexture_,
                                &textureManager_,
                                &modelManager_,
                                config->display.draw_distance_bias};
    return std::make_unique<SceneFrame>(services);
}

void Application::RunLoop()
{
    // The scene frame and frame stats must exist before InitGame, and the game before the
    // simulation thread starts ticking.
    frame_ = CreateSceneFrame();
    frameStats_ = std::make_unique<FrameStats>(device_);
    InitGame(*this);
    simulationThread_.Start();

    bool running = true;
    while (running) {
        inputManager_.BeginFrame();
        running = PollFrameEvents(*this);
        frameStats_->Tick();
        UpdateGame(*this);
        RenderFrame();
        // ObserveFrame is evaluated first, so it runs on every frame, including the last one after
        // a quit was polled.
        running = ObserveFrame() && running;
    }
}

void Application::RenderFrame()
{
    // Frame statistics are closed only for frames that Render reports as drawn.
    if (frame_->Render()) {
        frameStats_->End();
    }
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
