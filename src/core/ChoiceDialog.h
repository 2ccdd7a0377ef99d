#pragma once
// A modal box with up to three buttons, laid out left to right, each with its
// own id and an optional Return or Escape default. Like every box it has no
// parent window.

#include "core/DialogBackend.h"
#include "core/MessageDialog.h"

#include <array>
#include <string>

namespace cvn {

inline constexpr uint32_t kButtonReturnDefault = 1;
inline constexpr uint32_t kButtonEscapeDefault = 2;

class ChoiceDialog
{
public:
    static constexpr int kMaxButtons = 3;

    ChoiceDialog(DialogKind kind, const char* title, std::string text,
                 std::initializer_list<DialogButton> buttons = {});

    // Throws std::invalid_argument past the third button.
    void AddButton(DialogButton button);
    // The pressed button's id through ClampDialogResult, so a box closed
    // without a button gives 1. When the box cannot be shown the process ends
    // with exit code 1.
    [[nodiscard]] int Show() const;

private:
    DialogKind kind_;
    const char* title_; // not owned
    std::string text_;
    int buttonCount_ = 0;
    std::array<DialogButton, kMaxButtons> buttons_;
};

} // namespace cvn
