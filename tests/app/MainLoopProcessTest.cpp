// corvane itself on an X display: window, main loop, resize, and SIGTERM.
#include "WindowedConfig.h"
#include "core/ProgramInfo.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An unattended run whose data folder is under home.
test::ProcessOptions UnattendedRun(const test::TempDir& home)
{
    // XDG_DATA_HOME puts the user folder under home (home/Corvane). CORVANE_DIALOG_ANSWER keeps
    // any dialog from waiting; the crash test then finds the box's text in standard error.
    test::ProcessOptions options;
    options.env["XDG_DATA_HOME"] = home.path().string();
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    // A hung run ends at the timeout, which the tests check through r.timedOut.
    options.timeout = std::chrono::seconds(60);
    return options;
}

TEST(MainLoopProcess, OpensItsWindowWritesTheResizeBackAndEndsOnSigterm)
{
    test::TempDir home;
    const fs::path user = home / "Corvane";
    test::WriteWindowedConfig(user, 640, 480);

    test::XWindowControl x11;
    ASSERT_TRUE(x11.Connected()) << "needs an X display";

    enum class Step
    {
        FindWindow,
        Resized,
        Done
    } step = Step::FindWindow;
    Clock::time_point resizedAt{};
    test::ProcessOptions options = UnattendedRun(home);
    // Called repeatedly with the process id while the program runs. Returning true has the runner
    // end the process, after which exit code 0 is expected.
    options.terminateWhen = [&](int) {
        if (step == Step::FindWindow) {
            // The first window size must match the configured 640x480 before the window is resized
            // to 800x600.
            if (auto size = x11.FindWindow(kProgramTitle)) {
                EXPECT_EQ(size->width, 640);
                EXPECT_EQ(size->height, 480);
                x11.Resize(800, 600);
                resizedAt = Clock::now();
                step = Step::Resized;
            }
            return false;
        }
        // Waits over a second after the resize so the program has seen it before it is ended.
        if (step == Step::Resized && Clock::now() - resizedAt > std::chrono::seconds(1)) {
            step = Step::Done;
            return true;
        }
        return false;
    };
    test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);

    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(step, Step::Done) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
    EXPECT_NE(log.find("Vulkan API version detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio initialized!"), std::string::npos) << log;
    const std::string config = test::ReadFile(user / "corvane.toml");
    // The new size must reach corvane.toml by the time the program has ended.
    EXPECT_NE(config.find("screen_width = 800"), std::string::npos) << config;
    EXPECT_NE(config.find("screen_height = 600"), std::string::npos) << config;
}

TEST(MainLoopProcess, LoadsTheControllerMappingsBesideTheWorkingFolder)
{
    test::TempDir home;
    const fs::path user = home / "Corvane";
    test::WriteWindowedConfig(user, 320, 240);
    // The mappings file lies in home/share while the working folder is home/work, a sibling, and
    // the log must report one mapping loaded.
    test::WriteFile(home / "share/gamecontrollerdb.txt",
                    "# Test pad\n03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3,"
                    "leftx:a0,lefty:a1,platform:Linux,\n");
    fs::create_directories(home / "work");

    test::XWindowControl x11;
    ASSERT_TRUE(x11.Connected()) << "needs an X display";
    test::ProcessOptions options = UnattendedRun(home);
    options.workingDir = home / "work";
    bool shown = false;
    options.terminateWhen = [&](int) {
        // Once seen, the window stays counted as shown, and the run is ended right away.
        shown = shown || x11.FindWindow(kProgramTitle).has_value();
        return shown;
    };
    test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);

    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(shown) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_NE(log.find("SDL: Loaded 1 controller mappings"), std::string::npos) << log;
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
}

TEST(MainLoopProcess, AMissingAudioRomEndsInTheCrashBox)
{
    test::TempDir home;
    const fs::path user = home / "Corvane";
    test::WriteWindowedConfig(user, 320, 240);
    // Removes one audio ROM from the Data folder that the windowed config installed.
    fs::remove(user / "Data/audio.u53");
    test::ProcessResult r = RunProcess(test::CorvaneProgram(), UnattendedRun(home));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("[dialog] Corvane Crash: An error has occurred and the program must "
                         "end.\n\nException: Missing Audio ROM file: audio.u53"),
              std::string::npos)
        << r.err;
    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    // The exception is also logged as an error line, not only shown in the box.
    EXPECT_NE(log.find("[E] [t "), std::string::npos) << log;
    EXPECT_NE(log.find("Exception: Missing Audio ROM file: audio.u53"), std::string::npos) << log;
}

} // namespace
} // namespace cvn
