/*
 * Checks where the user, logs and data folders resolve. They go under XDG_DATA_HOME, else
 * HOME/.local/share, else the working folder, each inside a Corvane folder. Results are cached
 * until ResetUserFolders, which the fixture calls before and after each test so that each test's
 * environment takes effect. The user and logs folders are created on first use, but the data
 * folder is not.
 */
#include "core/UserFolders.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

class UserFoldersTest : public testing::Test
{
protected:
    void SetUp() override { ResetUserFolders(); }
    void TearDown() override { ResetUserFolders(); }
    TempDir temp;
};

TEST_F(UserFoldersTest, CreatesEveryMissingLevelUnderTheDataHome)
{
    // None of these levels exists yet, so the first call must create all of them.
    ScopedEnv xdg("XDG_DATA_HOME", (temp / "deep" / "share").string());
    const fs::path& logs = GetLogsFolder();
    // The returned folders end in a separator, so appending a name gives a path inside them.
    EXPECT_EQ(logs, temp / "deep/share/Corvane/Logs/");
    EXPECT_TRUE(fs::is_directory(logs));
    const fs::path& user = GetUserFolder();
    EXPECT_EQ(user, temp / "deep/share/Corvane/");
    EXPECT_TRUE(fs::is_directory(user));
}

TEST_F(UserFoldersTest, HomeFallbackAndSeparators)
{
    // std::nullopt unsets the variable for the scope of this object.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", temp.path().string());
    EXPECT_EQ(GetUserFolder() / "corvane.toml", temp / ".local/share/Corvane/corvane.toml");
    EXPECT_EQ(GetDataFolder() / "STATIC", temp / ".local/share/Corvane/Data/STATIC");
    EXPECT_EQ(GetLogsFolder() / "corvane.log", temp / ".local/share/Corvane/Logs/corvane.log");
}

TEST_F(UserFoldersTest, DataFolderIsNotCreated)
{
    ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
    EXPECT_EQ(GetDataFolder(), temp / "Corvane/Data/");
    EXPECT_FALSE(fs::exists(GetDataFolder()));
}

TEST_F(UserFoldersTest, WithoutHomeFoldersResolveAgainstTheWorkingFolder)
{
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    const fs::path& user = GetUserFolder();
    EXPECT_TRUE(user.is_relative());
    // With neither variable set the path stays relative, and the folder is made in whatever the
    // working folder is at the time.
    EXPECT_EQ(user, fs::path("Corvane/"));
    EXPECT_TRUE(fs::is_directory(temp / "Corvane"));
    fs::current_path(previous);
}

TEST_F(UserFoldersTest, CachedFolderIsNotCreatedAgain)
{
    ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
    fs::path logs = GetLogsFolder();
    // The folder is removed after the first call. The cached path comes back unchanged and nothing
    // is made again.
    fs::remove_all(logs);
    EXPECT_EQ(GetLogsFolder(), logs);
    EXPECT_FALSE(fs::exists(logs));
}

TEST_F(UserFoldersTest, CreationFailureRaisesAndKeepsThePath)
{
    ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
    // A file in the folder's place makes creation throw. The path is still cached, so the second
    // call returns it without trying again.
    test::WriteFile(temp / "Corvane", "a file where the folder should be");
    EXPECT_THROW(GetLogsFolder(), fs::filesystem_error);
    EXPECT_EQ(GetLogsFolder(), temp / "Corvane/Logs/");
}

} // namespace
} // namespace cvn
