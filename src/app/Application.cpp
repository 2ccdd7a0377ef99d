#include "app/Application.h"

#include "app/ProgramInfo.h"
#include "game/frontend/Game.h"
#include "game/race/SimTick.h"

namespace cvn {

Application::Application(std::unique_ptr<Config> cfg)
    : config(std::move(cfg)), window_(config.get(), kProgramTitle), device_(window_),
      inputManager_(config.get()), audioThread_(audioDispatcher_),
      simulationThread_(&simulationMutex_, SimTick)
{
}

Application::~Application() = default;

void Application::Run()
{
    InitGame(this);
    simulationThread_.Start();

    bool running = true;
    while (running) {
        inputManager_.BeginFrame();
        running = PollFrameEvents(*this);
        UpdateGame(this);
    }

    simulationThread_.Stop();
    clockThread_.Stop();
    audioThread_.Stop();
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
