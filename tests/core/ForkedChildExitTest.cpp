#include "core/ForkedChildExit.h"

#include "support/PollUntil.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace cvn {
namespace {

constexpr int kChildStatus = 7;
constexpr int kChildNotExited = 99;
constexpr int kChildHung = 98;
constexpr std::chrono::seconds kChildPatience{10};
constexpr const char* kHandlerRan = "the game's exit handler ran;";

// Stands for the log's workers: made before the call, ended at exit, and
// only ever to run in the game itself.
void SayTheHandlerRan()
{
    static_cast<void>(!::write(STDERR_FILENO, kHandlerRan, std::strlen(kHandlerRan)));
}

// The game starts the log's flush worker after the call, forks a child that
// calls exit() (as the display library does when a box's display goes), and
// ends with the child's status. A child that runs the log's exit would wait
// for ever for the worker, which only the game has: it is ended after a
// while.
[[noreturn]] void GameWhoseChildExits()
{
    std::atexit(SayTheHandlerRan);
    EndForkedChildrenAtExit();
    EndForkedChildrenAtExit();
    spdlog::flush_every(std::chrono::seconds(1));
    const pid_t child = ::fork();
    if (child == 0) {
        std::exit(kChildStatus);
    }
    int status = 0;
    if (!test::PollUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; },
                         kChildPatience)) {
        ::kill(child, SIGKILL);
        std::exit(kChildHung);
    }
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : kChildNotExited);
}

// The child ends at once with the status it gave, its inherited handler
// never runs, and the game's own exit still runs it once.
TEST(ForkedChildExitDeathTest, AForkedChildEndsWithItsStatusWithoutTheGamesExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GameWhoseChildExits(), testing::ExitedWithCode(kChildStatus),
                std::string("^") + kHandlerRan + "$");
}

} // namespace
} // namespace cvn
