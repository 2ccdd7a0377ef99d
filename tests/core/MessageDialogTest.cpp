/*
 * Checks how a message dialog maps its kind to box flags, which button ids it keeps, and that Show
 * hands the box to the dialog backend. The fake backend records each box it is given and can be
 * set to fail; a failed box ends the process with exit code 1.
 */
#include "core/MessageDialog.h"

#include "support/FakeDialogBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace cvn {
namespace {

TEST(MessageDialog, FlagsByKind)
{
    // The flag values are SDL's message box error, warning and information flags, as the backend
    // test below compares against SDL_MESSAGEBOX_WARNING.
    EXPECT_EQ(MessageDialogFlags(DialogKindError), 0x10u);
    EXPECT_EQ(MessageDialogFlags(DialogKindWarning), 0x20u);
    EXPECT_EQ(MessageDialogFlags(DialogKindInformation), 0x40u);
    EXPECT_EQ(MessageDialogFlags(DialogKindNone), 0u);
    // Kinds past either end of the named ones map to no flags rather than failing.
    EXPECT_EQ(MessageDialogFlags(static_cast<DialogKind>(4)), 0u);
    EXPECT_EQ(MessageDialogFlags(static_cast<DialogKind>(-1)), 0u);
}

TEST(MessageDialog, ClampDialogResult)
{
    // Ids 2, 5 and 7 come back unchanged, while -1, 0, 1 and 8 all fall back to 1.
    for (int id : {2, 5, 7}) {
        EXPECT_EQ(ClampDialogResult(id), id);
    }
    for (int id : {-1, 0, 1, 8}) {
        EXPECT_EQ(ClampDialogResult(id), 1) << id;
    }
}

TEST(MessageDialog, ShowGoesThroughTheBackend)
{
    test::FakeDialogBackend backend;
    MessageDialog box{DialogKindWarning, "Title", "Some text"};
    box.Show();
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].flags, static_cast<uint32_t>(SDL_MESSAGEBOX_WARNING));
    EXPECT_EQ(backend.shown[0].title, "Title");
    EXPECT_EQ(backend.shown[0].text, "Some text");
}

TEST(MessageDialogDeathTest, FailingBoxEndsTheProcessWithExitCode1)
{
    // The threadsafe style runs the test again in a new process for the child instead of forking
    // the current one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto showFailingBox = [] {
        // The death test reads standard error; the program's logger writes to
        // standard output.
        spdlog::set_default_logger(spdlog::stderr_logger_st("stderr"));
        test::FakeDialogBackend backend;
        backend.fail = true;
        MessageDialog box{DialogKindError, "T", "x"};
        box.Show();
    };
    EXPECT_EXIT(showFailingBox(), testing::ExitedWithCode(1),
                R"(\[error\] SDL: Failed to show dialog: fake failure)");
}

} // namespace
} // namespace cvn
