/*
 * Each box is appended to shown and then passed to onShow if one is set. When fail is set, nothing
 * is recorded and the call reports failure.
 */
#include "support/FakeDialogBackend.h"

namespace cvn::test {

bool FakeDialogBackend::ShowSimple(uint32_t flags, const char* title, const std::string& text)
{
    if (fail) {
        return false;
    }
    // A simple box records an empty button list.
    shown.push_back({flags, title, text, {}});
    if (onShow) {
        onShow(shown.back());
    }
    return true;
}

std::optional<int> FakeDialogBackend::ShowButtons(uint32_t flags, const char* title,
                                                  const std::string& text,
                                                  std::span<const DialogButton> buttons)
{
    if (fail) {
        return std::nullopt;
    }
    shown.push_back({flags, title, text, {buttons.begin(), buttons.end()}});
    if (onShow) {
        onShow(shown.back());
    }
    // With no preset answers left, the box reports -1.
    if (answers.empty()) {
        return -1;
    }
    int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

} // namespace cvn::test
