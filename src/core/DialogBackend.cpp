/*
 * Supplies two dialog backends, one that shows real SDL message boxes and one that prints each box
 * to standard error and answers from a list. Each lookup picks, in order, an installed backend,
 * the environment's answer list, or SDL.
 */
#include "core/DialogBackend.h"

#include "platform/FileDialogBackend.h"

#include <SDL.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace cvn {
namespace {

class SdlDialogBackend final : public DialogBackend
{
public:
    bool ShowSimple(uint32_t flags, const char* title, const std::string& text) override
    {
        return SDL_ShowSimpleMessageBox(flags, title, text.c_str(), nullptr) == 0;
    }

    std::optional<int> ShowButtons(uint32_t flags, const char* title, const std::string& text,
                                   std::span<const DialogButton> buttons) override
    {
        std::vector<SDL_MessageBoxButtonData> data;
        for (const DialogButton& b : buttons) {
            // Each entry points into its button's text, so the buttons must outlive the SDL call;
            // data itself lives only for this call.
            data.push_back({b.flags, b.id, b.text.c_str()});
        }
        SDL_MessageBoxData box{};
        box.flags = flags;
        box.window = nullptr;
        box.title = title;
        box.message = text.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        box.colorScheme = nullptr;
        // Starts at -1, the id reported for a box closed without a button.
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            return std::nullopt;
        }
        return pressed;
    }

    std::string LastError() override { return SDL_GetError(); }
};

// Unattended runs; see MakeAnsweringDialogBackend.
class AnsweringDialogBackend final : public DialogBackend
{
public:
    explicit AnsweringDialogBackend(std::string_view answers)
    {
        for (std::string_view entry : SplitList(answers, ',')) {
            int value = 0;
            // Only an entry parsed to its end counts: "3" answers 3, while "3x" or an empty entry
            // answers with the Return default.
            auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
            bool whole = ec == std::errc() && end == entry.data() + entry.size();
            answers_.push_back(whole ? std::optional<int>(value) : std::nullopt);
        }
    }

    bool ShowSimple(uint32_t, const char* title, const std::string& text) override
    {
        std::fprintf(stderr, "[dialog] %s: %s\n", title, text.c_str());
        return true;
    }

    std::optional<int> ShowButtons(uint32_t, const char* title, const std::string& text,
                                   std::span<const DialogButton> buttons) override
    {
        std::fprintf(stderr, "[dialog] %s: %s\n", title, text.c_str());
        std::optional<int> answer = answers_[next_];
        // The index stops at the last entry, so with "1,2" the boxes get 1, then 2, 2, 2 and so
        // on.
        if (next_ + 1 < answers_.size()) {
            ++next_;
        }
        if (answer) {
            return *answer;
        }
        // With no Return default either, the answer is -1, as for a box closed without a button.
        for (const DialogButton& b : buttons) {
            if (b.flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) {
                return b.id;
            }
        }
        return -1;
    }

    std::string LastError() override { return {}; }

private:
    std::vector<std::optional<int>> answers_;
    size_t next_ = 0;
};

DialogBackend* gInstalledBackend = nullptr;

DialogBackend& DefaultBackend()
{
    static SdlDialogBackend sdl;
    // The variable is read once, on the first lookup, so changing it later has no effect on which
    // default is used.
    static const char* answer = std::getenv(kDialogAnswerVariable);
    static AnsweringDialogBackend answering(answer != nullptr ? answer : "");
    if (answer != nullptr) {
        return answering;
    }
    return sdl;
}

} // namespace

DialogBackend& GetDialogBackend()
{
    return gInstalledBackend != nullptr ? *gInstalledBackend : DefaultBackend();
}

void SetDialogBackend(DialogBackend* backend)
{
    gInstalledBackend = backend;
}

std::unique_ptr<DialogBackend> MakeAnsweringDialogBackend(std::string_view answers)
{
    return std::make_unique<AnsweringDialogBackend>(answers);
}

} // namespace cvn
