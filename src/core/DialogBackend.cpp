#include "core/DialogBackend.h"

#include <SDL.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cvn {
namespace {

constexpr const char* kAnswerVariable = "CORVANE_DIALOG_ANSWER";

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
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            return std::nullopt;
        }
        return pressed;
    }

    std::string LastError() override { return SDL_GetError(); }
};

// Unattended runs: the box goes to standard error as one line and is answered
// at once, with the configured button id or else the Return default.
class AnsweringDialogBackend final : public DialogBackend
{
public:
    explicit AnsweringDialogBackend(const char* answer)
    {
        int value = 0;
        const char* end = answer + std::strlen(answer);
        auto [ptr, ec] = std::from_chars(answer, end, value);
        if (ec == std::errc() && ptr == end) {
            answer_ = value;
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
        if (answer_) {
            return *answer_;
        }
        for (const DialogButton& b : buttons) {
            if (b.flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) {
                return b.id;
            }
        }
        return -1;
    }

    std::string LastError() override { return {}; }

private:
    std::optional<int> answer_;
};

DialogBackend* gInstalledBackend = nullptr;

DialogBackend& DefaultBackend()
{
    static SdlDialogBackend sdl;
    static const char* answer = std::getenv(kAnswerVariable);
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

} // namespace cvn
