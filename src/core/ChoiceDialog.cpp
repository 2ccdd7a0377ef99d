/*
 * Collects up to three buttons and shows them left to right through whichever dialog backend is in
 * use. The pressed id becomes the box's result.
 */
#include "core/ChoiceDialog.h"

#include <SDL.h>

#include <stdexcept>

namespace cvn {

ChoiceDialog::ChoiceDialog(DialogKind kind, const char* title, std::string text,
                           std::initializer_list<DialogButton> buttons)
    : kind_(kind), title_(title), text_(std::move(text))
{
    for (const DialogButton& button : buttons) {
        AddButton(button);
    }
}

void ChoiceDialog::AddButton(DialogButton button)
{
    // A fourth button throws before it is stored, so buttons_ never overflows.
    if (buttonCount_ == kMaxButtons) {
        throw std::invalid_argument("A choice box holds at most three buttons");
    }
    buttons_[static_cast<size_t>(buttonCount_++)] = std::move(button);
}

int ChoiceDialog::Show() const
{
    std::optional<int> pressed = GetDialogBackend().ShowButtons(
        MessageDialogFlags(kind_) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, title_, text_,
        std::span(buttons_.data(), static_cast<size_t>(buttonCount_)));
    // A box that cannot be shown ends the process here, so the dereference below only ever sees a
    // value.
    if (!pressed) {
        DialogFailed();
    }
    return ClampDialogResult(*pressed);
}

} // namespace cvn
