#pragma once
// Records every box instead of showing it, and answers with a preset button.

#include "core/DialogBackend.h"

#include <functional>
#include <vector>

namespace cvn::test {

struct ShownDialog
{
    uint32_t flags = 0;
    std::string title;
    std::string text;
    std::vector<DialogButton> buttons;
};

class FakeDialogBackend final : public DialogBackend
{
public:
    FakeDialogBackend() { SetDialogBackend(this); }
    ~FakeDialogBackend() override { SetDialogBackend(nullptr); }

    bool ShowSimple(uint32_t flags, const char* title, const std::string& text) override;
    std::optional<int> ShowButtons(uint32_t flags, const char* title, const std::string& text,
                                   std::span<const DialogButton> buttons) override;
    std::string LastError() override { return "fake failure"; }

    std::vector<ShownDialog> shown;
    std::vector<int> answers; // consumed front to back; -1 when empty
    // Called with each box as it is shown, before it is answered.
    std::function<void(const ShownDialog&)> onShow;
    bool fail = false;
};

} // namespace cvn::test
