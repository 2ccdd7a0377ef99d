#pragma once
// The process's frame: options, the user folder's lock, logging, SDL,
// configuration, first-run setup, the Vulkan loader and the Application, in
// that order, and the handler of last resort that turns an escaped exception
// into the crash box.

namespace cvn {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// main's body; returns the process's exit code.
int RunCorvane(int argc, char** argv);

// Logs "Exception: {}" (or writes it to standard error when no logger exists)
// and shows the "Corvane Crash" box.
void ReportFatalException(const char* what);

} // namespace cvn
