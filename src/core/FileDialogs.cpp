/*
 * Picks the file dialog backend: an installed one first, else the unattended one while the answer
 * variable is set, else GTK's; both defaults are built on the first call.
 */
#include "core/FileDialogs.h"

#include "core/DialogBackend.h"
#include "core/UnattendedFileDialogs.h"
#include "platform/GtkFileDialogs.h"

#include <cstdlib>

namespace cvn {
namespace {

FileDialogBackend* gInstalledFileDialogs = nullptr;

FileDialogBackend& DefaultFileDialogs()
{
    static GtkFileDialogBackend gtk;
    // Read only once; the switch below is rechecked on every call.
    static const char* answers = std::getenv(kFileDialogAnswersVariable);
    static UnattendedFileDialogBackend unattended(answers != nullptr ? answers : "");
    if (std::getenv(kDialogAnswerVariable) != nullptr) {
        return unattended;
    }
    return gtk;
}

} // namespace

FileDialogBackend& GetFileDialogBackend()
{
    return gInstalledFileDialogs != nullptr ? *gInstalledFileDialogs : DefaultFileDialogs();
}

void SetFileDialogBackend(FileDialogBackend* backend)
{
    gInstalledFileDialogs = backend;
}

} // namespace cvn
