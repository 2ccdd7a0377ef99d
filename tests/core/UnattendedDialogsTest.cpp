// The dialogs of unattended runs: message boxes answered from
// CORVANE_DIALOG_ANSWER, file dialogs from CORVANE_FILE_DIALOG_ANSWERS.
#include "core/ChoiceDialog.h"
#include "core/DialogBackend.h"
#include "core/UnattendedFileDialogs.h"

#include "support/FakeDialogBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The second filter has two extensions, which the echo below prints comma-separated, just as they
// are written here.
const FileDialogFilter kFilters[] = {{"tidekeep CHD", "chd"}, {"tidekeep Raw HD", "raw,bin"}};

// Each button is text, id and SDL button flags. Continue, id 5, is the Return-key default that an
// unusable answer falls back to.
const DialogButton kButtons[] = {{"Cancel", 1, 2}, {"Continue", 5, 1}};

// Reads every path of a set through its count and indexed getter, and also checks that the index
// one past the end is an error.
std::vector<std::string> Paths(const FileDialogPathSet& set)
{
    size_t count = 0;
    EXPECT_EQ(set.GetCount(count), FileDialogResult::Okay);
    std::vector<std::string> paths(count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(set.GetPath(i, paths[i]), FileDialogResult::Okay);
    }
    std::string beyond;
    EXPECT_EQ(set.GetPath(count, beyond), FileDialogResult::Error);
    return paths;
}

TEST(UnattendedFileDialogs, AnswersInOrderThenFails)
{
    // Answers come one per line, and a carriage return before the newline is dropped. A '|' splits
    // the paths of one multiple selection, and 'cancel' makes that dialog report Cancel.
    UnattendedFileDialogBackend backend("/d/drive.raw\n/r/audio.u62|/r/audio.u61\ncancel\r\n"
                                        "/d/old.chd\n");
    EXPECT_EQ(backend.Init(), FileDialogResult::Okay);
    // Each dialog echoes its filters and answer to standard error. The echo is captured here so it
    // can be checked at the end.
    CaptureStderr();
    std::string path;
    EXPECT_EQ(backend.OpenDialog(path, kFilters), FileDialogResult::Okay);
    EXPECT_EQ(path, "/d/drive.raw");
    std::unique_ptr<FileDialogPathSet> set;
    ASSERT_EQ(backend.OpenDialogMultiple(set, kFilters), FileDialogResult::Okay);
    EXPECT_EQ(Paths(*set), (std::vector<std::string>{"/r/audio.u62", "/r/audio.u61"}));
    EXPECT_EQ(backend.OpenDialog(path, kFilters), FileDialogResult::Cancel);
    EXPECT_EQ(backend.OpenDialog(path, kFilters), FileDialogResult::Okay);
    EXPECT_EQ(path, "/d/old.chd");
    // Out of answers: an error every time, so a retrying run ends.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(backend.OpenDialog(path, kFilters), FileDialogResult::Error);
        EXPECT_EQ(backend.GetError(),
                  "No answer is left in CORVANE_FILE_DIALOG_ANSWERS for the file dialog");
    }
    std::string err = GetCapturedStderr();
    // An echo line lists each filter as 'description (extensions)', joined by commas, then a colon
    // and the answer.
    EXPECT_NE(err.find("[file dialog] tidekeep CHD (chd), tidekeep Raw HD (raw,bin): "
                       "/d/drive.raw\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(": cancel\n"), std::string::npos) << err;
    EXPECT_NE(err.find(": no answer left\n"), std::string::npos) << err;
}

TEST(UnattendedFileDialogs, NoAnswersAndEmptyAnswersAreErrors)
{
    CaptureStderr();
    std::string path;
    // An empty variable holds no answers, so even the first dialog fails.
    UnattendedFileDialogBackend none("");
    EXPECT_EQ(none.OpenDialog(path, kFilters), FileDialogResult::Error);
    // An empty line fails only its own dialog; the following dialog still gets /x.
    UnattendedFileDialogBackend empty("\n/x");
    EXPECT_EQ(empty.OpenDialog(path, kFilters), FileDialogResult::Error);
    EXPECT_EQ(empty.GetError(), "An answer in CORVANE_FILE_DIALOG_ANSWERS is empty");
    EXPECT_EQ(empty.OpenDialog(path, kFilters), FileDialogResult::Okay);
    EXPECT_EQ(path, "/x");
    GetCapturedStderr();
}

TEST(AnsweringDialogs, ListOfAnswersIsUsedInOrderAndTheLastRepeats)
{
    struct Case
    {
        const char* answers;
        std::vector<int> results;
    };
    // Answers are comma-separated ids, one per box, and once they run out the last one repeats. An
    // empty item, or one that is not wholly a number (such as "3x"), gives the Return default 5.
    // An empty list gives 5 every time.
    const Case cases[] = {
        {"5,4,1", {5, 4, 1, 1}},
        {"7", {7, 7}},
        // Not a number: the Return default (Continue).
        {"x", {5, 5}},
        {"", {5}},
        {"2,,6", {2, 5, 6, 6}},
        {"3x,4", {5, 4}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DialogBackend> backend = MakeAnsweringDialogBackend(c.answers);
        CaptureStderr();
        for (int expected : c.results) {
            EXPECT_EQ(backend->ShowButtons(0, "Title", "Text", kButtons), expected) << c.answers;
        }
        std::string err = GetCapturedStderr();
        // Each box's echo starts with its title and text, so the captured text must begin with the
        // first one.
        EXPECT_EQ(err.find("[dialog] Title: Text\n"), 0u) << err;
    }
}

TEST(ChoiceDialog, ShowsItsButtonsLeftToRightAndClampsTheAnswer)
{
    test::FakeDialogBackend boxes;
    // The fake answers in turn with a valid id, then -1 as for a box closed without a button, then
    // 9, which lies outside the buttons' range.
    boxes.answers = {7, -1, 9};
    ChoiceDialog dialog(DialogKindWarning, "Title", "Text", {{"Retry", 7, 1}});
    dialog.AddButton({"Cancel", 1, 2});
    EXPECT_EQ(dialog.Show(), 7);
    EXPECT_EQ(dialog.Show(), 1) << "closed without a button";
    EXPECT_EQ(dialog.Show(), 1) << "an id outside 2..7";
    ASSERT_EQ(boxes.shown.size(), 3u);
    // The kind's flag is combined with left-to-right button order.
    EXPECT_EQ(boxes.shown[0].flags,
              uint32_t{SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT});
    EXPECT_EQ(boxes.shown[0].title, "Title");
    ASSERT_EQ(boxes.shown[0].buttons.size(), 2u);
    EXPECT_EQ(boxes.shown[0].buttons[0].text, "Retry");
    EXPECT_EQ(boxes.shown[0].buttons[1].id, 1);
    EXPECT_EQ(boxes.shown[0].buttons[1].flags, 2u);

    dialog.AddButton({"Skip", 6, 0});
    // A third button is accepted, but a fourth throws.
    EXPECT_THROW(dialog.AddButton({"Fourth", 4, 0}), std::invalid_argument);
}

TEST(ChoiceDialogDeathTest, FailingBoxEndsTheProcessWithExitCode1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto showFailingBox = [] {
        test::FakeDialogBackend boxes;
        boxes.fail = true;
        ChoiceDialog dialog(DialogKindError, "T", "x", {{"Cancel", 1, 2}});
        (void)dialog.Show();
    };
    // An empty pattern accepts any error output, so only the exit code is checked.
    EXPECT_EXIT(showFailingBox(), testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace cvn
