#include "app/Startup.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/VulkanLoader.h"
#include "core/Config.h"
#include "core/ForkedChildExit.h"
#include "core/InstanceLock.h"
#include "core/Logging.h"
#include "core/MessageDialog.h"
#include "core/UserFolders.h"
#include "platform/Console.h"
#include "setup/SetupWizard.h"

#include <SDL.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace cvn {
namespace {

constexpr uint32_t kSdlSubsystems = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
                                    SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

void ShutDown()
{
    SDL_Quit();
    ShutdownLogging();
}

// Written to the terminal as well as shown: a box may be hidden behind the
// running game's full-screen window.
void ReportAlreadyRunning(const std::filesystem::path& userFolder)
{
    const std::string text =
        fmt::format("Corvane is already running on the user folder \"{}\". Only one game at a "
                    "time can use it: close the other one first.",
                    userFolder.string());
    std::fprintf(stderr, "%s\n", text.c_str());
    MessageDialog box{DialogKindError, "Corvane Error", text};
    box.Show();
}

// Everything main guards; objects made here are gone before the handler runs,
// except the lock, which `instance` keeps until the process ends.
int RunGuarded(std::optional<InstanceLock>& instance)
{
    // Taken before the log is rotated or the configuration read, so that a
    // second start writes nothing beside the running game.
    const std::filesystem::path& userFolder = GetUserFolder();
    const std::filesystem::path lockFile = userFolder / kInstanceLockName;
    instance.emplace(lockFile);
    if (instance->State() == InstanceLockState::HeldElsewhere) {
        ReportAlreadyRunning(userFolder);
        return kExitFailure;
    }

    InitLogging();
    if (instance->State() == InstanceLockState::Unavailable) {
        // Nothing is known to run beside: a folder or file system that cannot
        // hold the lock still plays. The player who starts a second game
        // sees why it was not refused on the terminal too.
        const std::string warning =
            fmt::format("Cannot lock \"{}\" ({}): a second start on this user folder will not "
                        "be refused.",
                        lockFile.string(), instance->Reason());
        std::fprintf(stderr, "%s\n", warning.c_str());
        spdlog::warn("{}", warning);
    }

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
    // Every message box, the crash box before the log too, may be shown from
    // a forked process.
    EndForkedChildrenAtExit();
    if (!ParseCommandLine(argc, argv)) {
        HideConsoleWindow();
    }
    std::optional<InstanceLock> instance;
    try {
        return RunGuarded(instance);
    } catch (const std::exception& e) {
        ReportFatalException(e.what());
        ShutDown();
        return kExitFailure;
    }
}

} // namespace cvn
