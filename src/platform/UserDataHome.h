#pragma once
// Where per-user application data lives on this platform.

#include <filesystem>

namespace cvn {

// The per-user data home: $XDG_DATA_HOME when it is set to an absolute path,
// else $HOME/.local/share. Empty when neither variable is usable, so that callers
// resolve their folders against the working folder instead.
std::filesystem::path ReadUserDataHome();

} // namespace cvn
