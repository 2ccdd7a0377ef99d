/*
 * Checks where user data lives: an absolute XDG_DATA_HOME wins, a relative one is passed over for
 * HOME/.local/share, and with neither variable set the result is empty.
 */
#include "platform/UserDataHome.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using test::ScopedEnv;

TEST(UserDataHome, PrefersAbsoluteXdgDataHome)
{
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(ReadUserDataHome(), std::filesystem::path("/srv/data"));
}

TEST(UserDataHome, RelativeXdgDataHomeIsIgnored)
{
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(ReadUserDataHome(), std::filesystem::path("/home/u/.local/share"));
}

TEST(UserDataHome, EmptyWithoutHome)
{
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_TRUE(ReadUserDataHome().empty());
}

} // namespace
} // namespace cvn
