/*
 * Maps dialog kinds to SDL message box flags, shows boxes through the dialog backend, and turns a
 * box that cannot be shown into a logged error and an exit. The log is flushed before the exit so
 * the error line is written even though the process ends at once.
 */
#include "core/MessageDialog.h"

#include "core/DialogBackend.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace cvn {
namespace {

constexpr int kFirstButtonId = 2;
constexpr int kLastButtonId = 7;
constexpr int kNoButtonResult = 1;
constexpr int kDialogFailureExitCode = 1;

} // namespace

uint32_t MessageDialogFlags(DialogKind kind)
{
    switch (kind) {
    case DialogKindError:
        return SDL_MESSAGEBOX_ERROR;
    case DialogKindWarning:
        return SDL_MESSAGEBOX_WARNING;
    case DialogKindInformation:
        return SDL_MESSAGEBOX_INFORMATION;
    default:
        return 0;
    }
}

int ClampDialogResult(int id)
{
    // For example, id 4 stays 4, while 8, 0 or -1 all become 1.
    return id >= kFirstButtonId && id <= kLastButtonId ? id : kNoButtonResult;
}

void MessageDialog::Show() const
{
    if (!GetDialogBackend().ShowSimple(MessageDialogFlags(kind), title, text)) {
        DialogFailed();
    }
}

void DialogFailed()
{
    spdlog::error("SDL: Failed to show dialog: {}", GetDialogBackend().LastError());
    spdlog::default_logger()->flush();
    std::exit(kDialogFailureExitCode);
}

} // namespace cvn
