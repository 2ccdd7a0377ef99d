#pragma once
// What shows the program's modal boxes. SDL shows them normally; a replacement
// lets tests and unattended runs answer them, since a box blocks until closed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cvn {

// Set for unattended runs: the answers to the boxes with buttons, button ids
// separated by commas and used in order, the last one repeating.
inline constexpr const char* kDialogAnswerVariable = "CORVANE_DIALOG_ANSWER";

struct DialogButton
{
    std::string text;
    int id = 0;
    uint32_t flags = 0; // 1 Return default, 2 Escape default
};

class DialogBackend
{
public:
    virtual ~DialogBackend() = default;
    // False when the box could not be shown.
    virtual bool ShowSimple(uint32_t flags, const char* title, const std::string& text) = 0;
    // The pressed button's id (-1 when the box was closed without one), or nothing
    // when the box could not be shown.
    virtual std::optional<int> ShowButtons(uint32_t flags, const char* title,
                                           const std::string& text,
                                           std::span<const DialogButton> buttons) = 0;
    // Why the last box could not be shown.
    virtual std::string LastError() = 0;
};

// The backend in use: the one installed last, else the one that the environment
// asks for (CORVANE_DIALOG_ANSWER), else SDL's.
DialogBackend& GetDialogBackend();
// Installs a backend; nullptr goes back to the default. Not owned.
void SetDialogBackend(DialogBackend* backend);

// The backend of unattended runs, answering from a CORVANE_DIALOG_ANSWER
// value: each box is written to standard error as one line and answered with
// the next button id of the list (the last one repeats); an entry that is not
// a number answers with the box's Return default.
std::unique_ptr<DialogBackend> MakeAnsweringDialogBackend(std::string_view answers);

} // namespace cvn
