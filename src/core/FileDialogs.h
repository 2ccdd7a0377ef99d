#pragma once
// Which file dialogs the program shows, chosen as its message boxes are: the
// ones installed last, else the unattended ones when CORVANE_DIALOG_ANSWER is
// set, else GTK's.

#include "platform/FileDialogBackend.h"

namespace cvn {

FileDialogBackend& GetFileDialogBackend();
// Installs a backend; nullptr goes back to the default. Not owned.
void SetFileDialogBackend(FileDialogBackend* backend);

} // namespace cvn
