// How the first-run setup ends the program, run in a child process.
#include "app/Startup.h"

#include "support/FakeDialogBackend.h"
#include "support/FakeFileDialogBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cvn {
namespace {

using test::ScopedEnv;

// The setup's file dialogs fail: after the error box the program saves its
// configuration and ends with exit code 1, not as if the user had cancelled.
TEST(SetupExitDeathTest, FileDialogErrorEndsWithExitCode1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir home;
    ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    // Runs in a child process, which ends inside; its code tells what it saw.
    auto run = [&] {
        test::FakeDialogBackend boxes;
        boxes.answers = {5};
        test::FakeFileDialogBackend files; // no answers: the first dialog fails
        char program[] = "corvane";
        char* argv[] = {program, nullptr};
        int code = RunCorvane(1, argv);
        bool errorShown = !boxes.shown.empty() && boxes.shown.back().title == "Corvane Error";
        std::string config = test::ReadFile(home / "Corvane/corvane.toml");
        bool saved = config.find("setup_complete = false") != std::string::npos;
        std::error_code ignored;
        std::filesystem::remove_all(home.path(), ignored);
        std::exit(errorShown && saved ? code : 3);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace cvn
