// How a run of corvane ends when it does not end well: killed, without a Vulkan
// loader, or with an exception in its main loop (a lost GPU, made by the test
// layer of tests/support/FaultLayer.cpp).
#include "WindowedConfig.h"
#include "core/ProgramInfo.h"
#include "support/FileLock.h"
#include "support/PollUntil.h"
#include "support/PrivateDisplay.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The names of the process's threads, from /proc; a thread may end while it
// is being looked at.
std::set<std::string> ThreadNames(int pid)
{
    std::set<std::string> names;
    std::error_code error;
    fs::directory_iterator task(fs::path("/proc") / std::to_string(pid) / "task", error);
    for (; !error && task != fs::directory_iterator(); task.increment(error)) {
        std::ifstream comm(task->path() / "comm");
        std::string name;
        if (std::getline(comm, name)) {
            names.insert(name);
        }
    }
    return names;
}

// Whether the process has ended: gone, or a zombie waiting for its reaper.
bool Ended(int pid)
{
    const std::optional<char> state = test::ProcessState(pid);
    return !state || *state == 'Z';
}

class ProcessEnd : public testing::Test
{
protected:
    ProcessEnd()
    {
        test::WriteWindowedConfig(user, 640, 480);
        options.env["XDG_DATA_HOME"] = home.path().string();
        options.timeout = std::chrono::seconds(90);
    }
    std::string Log() const { return test::ReadFile(user / "Logs/corvane.log"); }

    test::TempDir home;
    const fs::path user = home / "Corvane";
    test::ProcessOptions options;
};

// Nothing is flushed at exit after a kill: the lines must already be in the
// file. Every start-up line is written before the main loop starts its
// simulation thread; the kill comes two seconds after that. The user folder's
// lock is held while the game runs, and the kill releases it.
TEST_F(ProcessEnd, AKilledRunKeepsItsLogAndReleasesItsLock)
{
    std::optional<Clock::time_point> loopSeen;
    int lockWhileRunning = 0;
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    options.terminateSignal = SIGKILL;
    options.terminateWhen = [&](int pid) {
        if (!loopSeen && ThreadNames(pid).count("cvn-simulation") == 1) {
            loopSeen = Clock::now();
            test::FileLock probe(user / "corvane.lock");
            lockWhileRunning = probe.TryLock();
        }
        return loopSeen && Clock::now() - *loopSeen > std::chrono::seconds(2);
    };
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);
    ASSERT_EQ(r.signal, SIGKILL) << r.err;
    const std::string log = Log();
    EXPECT_NE(log.find("Vulkan API version detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Suitable Vulkan device found"), std::string::npos) << log;
    EXPECT_NE(log.find("Present mode: V-Sync (FIFO)"), std::string::npos) << log;
    EXPECT_EQ(lockWhileRunning, EWOULDBLOCK) << "the running game did not hold its lock";
    test::FileLock afterKill(user / "corvane.lock");
    EXPECT_EQ(afterKill.TryLock(), 0);
}

TEST_F(ProcessEnd, AMissingVulkanLoaderShowsTheCrashBoxAndExits1)
{
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    options.env["SDL_VULKAN_LIBRARY"] = (home / "no-such-libvulkan.so.1").string();
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("[dialog] Corvane Crash: An error has occurred and the program must "
                         "end.\n\nException: Failed to load vulkan library!\n"),
              std::string::npos)
        << r.err;
    const std::string log = Log();
    EXPECT_NE(log.find("] [E] [t "), std::string::npos) << log;
    EXPECT_NE(log.find("Exception: Failed to load vulkan library!"), std::string::npos) << log;
    EXPECT_NE(log.find("no-such-libvulkan.so.1"), std::string::npos) << "SDL's reason";
}

// By the time the crash box shows, the Application is gone: its threads have
// stopped and the configuration has been saved (the Config goes last). The
// test spoils the file while the game runs, so that the closing save logs
// its failure, and finds that line before the crash box's.
TEST_F(ProcessEnd, AnExceptionInTheLoopSavesTheConfigurationBeforeTheCrashBox)
{
    const fs::path trigger = home / "lose-the-gpu";
    const char* layers = std::getenv("VK_INSTANCE_LAYERS");
    options.env["VK_INSTANCE_LAYERS"] =
        std::string(layers != nullptr ? layers : "") + ":VK_LAYER_CORVANE_faults";
    options.env["VK_LAYER_PATH"] =
        std::string(CVN_FAULT_LAYER_DIR) + ":/usr/share/vulkan/explicit_layer.d";
    options.env["CVN_FAULT_PRESENT_LOST_WHEN"] = trigger.string();
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    options.terminateWhen = [&](int pid) {
        if (!fs::exists(trigger) && ThreadNames(pid).count("cvn-simulation") == 1) {
            test::WriteFile(user / "corvane.toml", "broken = = =");
            test::WriteFile(trigger, "");
        }
        return false;
    };
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);

    const std::string log = Log();
    ASSERT_TRUE(fs::exists(trigger)) << "the main loop never ran\n" << r.err << log;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string exception = "Exception: vk::Queue::presentKHR: ErrorDeviceLost";
    EXPECT_NE(r.err.find("[dialog] Corvane Crash: An error has occurred and the program must "
                         "end.\n\n" +
                         exception),
              std::string::npos)
        << r.err;
    const size_t saveFailure = log.find("Failed to save configuration file");
    const size_t crash = log.find(exception);
    ASSERT_NE(saveFailure, std::string::npos) << log;
    ASSERT_NE(crash, std::string::npos) << log;
    EXPECT_LT(saveFailure, crash) << log;
    EXPECT_EQ(test::ReadFile(user / "corvane.toml"), "broken = = =");
}

// The crash box is shown by a process the window library forks. When the
// box's display ends (the session closes with the box still up), that child
// and the game both end within moments, and the lock on the user folder goes
// with them: the next start is not refused.
TEST_F(ProcessEnd, ACrashBoxWhoseDisplayEndsLeavesNoProcessBehind)
{
    constexpr auto kEndPatience = std::chrono::seconds(10);
    fs::remove(user / "Data/audio.u53");
    test::PrivateDisplay display;
    ASSERT_TRUE(display.Running()) << display.Failure();
    // Xlib ends a process whose display goes: the test's own connection is
    // closed before the display ends.
    std::optional<test::XWindowControl> x11(display.Name().c_str());
    ASSERT_TRUE(x11->Connected());
    options.env["DISPLAY"] = display.Name();
    options.env["CORVANE_DIALOG_ANSWER"] = std::nullopt; // the real box
    options.terminateSignal = SIGKILL;
    std::set<int> forked;
    std::optional<Clock::time_point> displayEnded;
    options.terminateWhen = [&](int pid) {
        if (!displayEnded && x11->FindWindow("Corvane Crash")) {
            forked = test::ChildProcesses(pid);
            x11.reset();
            display.End();
            displayEnded = Clock::now();
        }
        // A game left waiting for its box is ended by the timeout.
        return displayEnded && Clock::now() - *displayEnded > kEndPatience;
    };
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);
    const bool childrenEnded = test::PollUntil(
        [&] { return std::all_of(forked.begin(), forked.end(), Ended); }, kEndPatience);
    for (const int child : forked) {
        ::kill(child, SIGKILL); // left behind: do not let it hold the lock
    }

    ASSERT_TRUE(displayEnded) << "the crash box never showed\n" << r.err;
    EXPECT_FALSE(forked.empty()) << "the box was shown by the game itself";
    EXPECT_EQ(r.signal, 0) << "the game was still waiting for its box";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(childrenEnded) << "the box's process was left behind";
    EXPECT_NE(Log().find("Exception: Missing Audio ROM file: audio.u53"), std::string::npos)
        << Log();

    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    options.terminateWhen = nullptr;
    const test::ProcessResult again = RunProcess(test::CorvaneProgram(), options);
    EXPECT_EQ(again.err.find("already running"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("[dialog] Corvane Crash: "), std::string::npos) << again.err;
}

} // namespace
} // namespace cvn
