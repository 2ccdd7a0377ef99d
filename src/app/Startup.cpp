#include "app/Startup.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/VulkanLoader.h"
#include "core/Config.h"
#include "core/Logging.h"
#include "core/MessageDialog.h"
#include "platform/Console.h"
#include "setup/SetupWizard.h"

#include <SDL.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

namespace cvn {
namespace {

constexpr uint32_t kSdlSubsystems = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
                                    SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

void ShutDown()
{
    SDL_Quit();
    ShutdownLogging();
}

// Everything main guards; objects made here are gone before the handler runs.
int RunGuarded()
{
    InitLogging();

    if (int result = SDL_Init(kSdlSubsystems); result != 0) {
        spdlog::error("SDL: Failed to initialize SDL. Error({:d}): {}", result, SDL_GetError());
        ShutdownLogging();
        return kExitFailure;
    }

    const bool fileExisted = std::filesystem::exists(Config::GetFilePath());
    std::unique_ptr<Config> config = std::make_unique<Config>();

    if (!fileExisted || !config->setup_complete) {
        SetupWizard wizard(config);
        if (!wizard.Run()) {
            // Cancelled, or the file dialogs failed.
            config.reset();
            ShutDown();
            return wizard.Failed() ? kExitFailure : kExitSuccess;
        }
    }

    LoadVulkanLibrary();
    SDL_ShowCursor(SDL_DISABLE);

    auto application = std::make_unique<Application>(std::move(config));
    application->Run();
    application.reset();

    ShutDown();
    return kExitSuccess;
}

} // namespace

void ReportFatalException(const char* what)
{
    if (auto logger = spdlog::get(kLoggerName)) {
        logger->error("Exception: {}", what);
        logger->flush();
    } else {
        std::fprintf(stderr, "Exception: %s\n", what);
    }
    MessageDialog box{
        DialogKindError, "Corvane Crash",
        fmt::format("An error has occurred and the program must end.\n\nException: {}", what)};
    box.Show();
}

int RunCorvane(int argc, char** argv)
{
    if (!ParseCommandLine(argc, argv)) {
        HideConsoleWindow();
    }
    try {
        return RunGuarded();
    } catch (const std::exception& e) {
        ReportFatalException(e.what());
        ShutDown();
        return kExitFailure;
    }
}

} // namespace cvn
