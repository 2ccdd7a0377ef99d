#pragma once
// Modal message boxes without a parent window: the crash box, the box of a
// start refused because a game runs on the user folder, and the setup
// wizard's boxes, shown before the game window exists or after it is gone.

#include <cstdint>
#include <string>

namespace cvn {

enum DialogKind : int32_t
{
    DialogKindNone = 0,
    DialogKindError = 1,
    DialogKindWarning = 2,
    DialogKindInformation = 3,
};

// The SDL message box flags of a kind; 0 (no icon) for none and unknown kinds.
uint32_t MessageDialogFlags(DialogKind kind);

// A button id of 2..7 as it is; anything else, such as -1 for a box closed
// without a button, is 1.
int ClampDialogResult(int id);

struct MessageDialog
{
    DialogKind kind = DialogKindNone;
    const char* title = ""; // not owned
    std::string text;

    // Returns when the user has closed the box. When the box cannot be shown the
    // process ends with exit code 1.
    void Show() const;
};

// Logs the failure to show a box and ends the process with exit code 1.
[[noreturn]] void DialogFailed();

} // namespace cvn
