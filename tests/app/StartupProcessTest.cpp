// The corvane program as a whole: options, exit codes, the crash box, one
// game per user folder.
#include "core/ProgramInfo.h"
#include "support/FileLock.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::CorvaneProgram;
using test::ProcessOptions;
using test::ProcessResult;
using test::TempDir;

// Every entry under a folder by its "/" path: its bytes (none for a folder)
// and its last write time's ticks.
using FolderEntries = std::map<std::string, std::pair<std::string, int64_t>>;

FolderEntries FolderSnapshot(const fs::path& root)
{
    FolderEntries entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        entries.emplace(entry.path().lexically_relative(root).generic_string(),
                        std::pair(entry.is_regular_file() ? test::ReadFile(entry.path()) : "",
                                  entry.last_write_time().time_since_epoch().count()));
    }
    return entries;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class StartupProcess : public testing::Test
{
protected:
    ProcessResult Run(std::vector<std::string> args)
    {
        ProcessOptions options;
        options.args = std::move(args);
        options.env["XDG_DATA_HOME"] = home.path().string();
        options.env["CORVANE_DIALOG_ANSWER"] = "0";
        options.timeout = std::chrono::seconds(60);
        return RunProcess(CorvaneProgram(), options);
    }
    fs::path Logs() const { return home / "Corvane/Logs"; }
    TempDir home;
};

TEST_F(StartupProcess, HelpPrintsTheOptionsAndTouchesNothing)
{
    for (const char* flag : {"--help", "-h"}) {
        ProcessResult r = Run({flag});
        EXPECT_EQ(r.exitCode, 0) << flag;
        EXPECT_NE(r.out.find(kProgramTitle), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Keep console window after starting"), std::string::npos);
        EXPECT_NE(r.out.find("Show supported command line arguments"), std::string::npos);
        EXPECT_NE(r.out.find("corvane [OPTION...]"), std::string::npos);
        EXPECT_FALSE(fs::exists(home / "Corvane")) << "no log or folder before the help";
    }
}

TEST_F(StartupProcess, MalformedOptionPrintsTheParserMessageAndExits1)
{
    ProcessResult r = Run({"--help=maybe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(home / "Corvane"));
}

TEST_F(StartupProcess, UnknownOptionsAreIgnored)
{
    ProcessResult r = Run({"--bogus", "-Z", "--console=false"});
    // First start without the game's files: the setup runs and is cancelled.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(Logs() / "corvane.log"));
    std::string log = test::ReadFile(Logs() / "corvane.log");
    EXPECT_NE(log.find("Diagnostic information:"), std::string::npos);
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
}

TEST_F(StartupProcess, FirstStartWritesTheConfigurationAndRunsTheSetup)
{
    for (int run = 0; run < 2; ++run) {
        ProcessResult r = Run({});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("[dialog] Corvane Setup: "), std::string::npos) << r.err;
        std::string config = test::ReadFile(home / "Corvane/corvane.toml");
        EXPECT_NE(config.find("setup_complete = false"), std::string::npos) << config;
    }
}

TEST_F(StartupProcess, ExceptionBeforeLoggingGoesToStandardErrorAndTheCrashBox)
{
    test::WriteFile(home / "Corvane", "a file where the user folder belongs");
    ProcessResult r = Run({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Exception: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[dialog] Corvane Crash: An error has occurred and the program must "
                         "end.\n\nException: "),
              std::string::npos)
        << r.err;
}

// The first game is the test, holding the lock as the program does. The
// second start leaves the folder as it was: no log rotated or begun, no
// configuration or scores written, the lock file untouched.
TEST_F(StartupProcess, ASecondStartOnTheSameUserFolderWritesNothingAndExits1)
{
    const fs::path user = home / "Corvane";
    test::WriteFile(user / "corvane.toml", "[assets]\nsetup_complete = false\n");
    test::WriteFile(user / "highscores.bin", std::string(64, 'S'));
    test::WriteFile(Logs() / "corvane.log", "the running game's log\n");
    test::WriteFile(Logs() / "corvane-20260101-120000.log", "an earlier run's log\n");
    test::FileLock firstGame(user / "corvane.lock");
    ASSERT_EQ(firstGame.TryLock(), 0);
    const auto before = FolderSnapshot(user);

    ProcessResult r = Run({});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string message = "Corvane is already running on the user folder \"" +
                                (user / "").string() + "\". Only one game at a time can use it";
    EXPECT_NE(r.err.find("[dialog] Corvane Error: " + message), std::string::npos) << r.err;
    EXPECT_EQ(Occurrences(r.err, message), 2u) << "on the terminal as well as in the box\n"
                                               << r.err;
    EXPECT_EQ(FolderSnapshot(user), before);
}

TEST_F(StartupProcess, SdlFailureIsLoggedAndExits1)
{
    ProcessOptions options;
    options.env["XDG_DATA_HOME"] = home.path().string();
    options.env["SDL_VIDEODRIVER"] = "no-such-driver";
    ProcessResult r = RunProcess(CorvaneProgram(), options);
    EXPECT_EQ(r.exitCode, 1);
    std::string log = test::ReadFile(Logs() / "corvane.log");
    EXPECT_NE(log.find("[E] [t "), std::string::npos);
    EXPECT_NE(log.find("SDL: Failed to initialize SDL. Error(-1): "), std::string::npos) << log;
}

} // namespace
} // namespace cvn
