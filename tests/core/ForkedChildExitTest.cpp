#include "core/ForkedChildExit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace cvn {
namespace {

constexpr int kChildStatus = 7;
constexpr int kChildNotExited = 99;
constexpr const char* kHandlerRan = "the game's exit handler ran;";

// Stands for the log's workers: made before the call, ended at exit, and
// only ever to run in the game itself.
void SayTheHandlerRan()
{
    static_cast<void>(!::write(STDERR_FILENO, kHandlerRan, std::strlen(kHandlerRan)));
}

// The game forks a child that calls exit() (as the display library does when
// a box's display goes), waits for it and ends with the child's status.
[[noreturn]] void GameWhoseChildExits()
{
    std::atexit(SayTheHandlerRan);
    EndForkedChildrenAtExit();
    EndForkedChildrenAtExit();
    const pid_t child = ::fork();
    if (child == 0) {
        std::exit(kChildStatus);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : kChildNotExited);
}

// The child ends with the status it gave, its inherited handler never runs,
// and the game's own exit still runs it once.
TEST(ForkedChildExitDeathTest, AForkedChildEndsWithItsStatusWithoutTheGamesExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GameWhoseChildExits(), testing::ExitedWithCode(kChildStatus),
                std::string("^") + kHandlerRan + "$");
}

} // namespace
} // namespace cvn
