#include "platform/UserDataHome.h"

#include <cstdlib>

namespace cvn {

std::filesystem::path ReadUserDataHome()
{
    // Narrow text here is UTF-8, so the path takes the variable's bytes as they are.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return {};
}

} // namespace cvn
