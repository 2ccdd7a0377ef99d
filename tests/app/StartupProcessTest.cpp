// The corvane program as a whole: options, exit codes, the crash box, one
// game per user folder.
#include "core/ProgramInfo.h"
#include "support/FileLock.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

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

// The owner of "another owner's" file when the tests run as root.
constexpr unsigned kOtherUser = 65534;

// The program runs with tests/support/LockShim.cpp in front of its locks.
void UseLockShim(ProcessOptions& options)
{
    options.env["LD_PRELOAD"] = CVN_LOCK_SHIM;
    // The sanitizer's runtime is then not the first library, which is fine.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] =
        std::string(asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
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

// Whatever stood at corvane.lock before the first start, and on a file system
// that refuses flock, the first game holds the lock (the shim stops it there,
// still running) and a second start on the folder is refused.
TEST_F(StartupProcess, ASecondStartIsRefusedWhateverStoodAtTheLock)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path& lock)> arrange;
        // Variables of the lock shim for both starts.
        std::map<std::string, std::string> shim;
        bool anotherOwner;
    };
    const Case cases[] = {
        {"a link to a file",
         [](const fs::path& lock) {
             test::WriteFile(lock.parent_path() / "elsewhere", "someone else's");
             fs::create_symlink("elsewhere", lock);
         },
         {},
         false},
        {"a dangling link",
         [](const fs::path& lock) { fs::create_symlink("nowhere", lock); },
         {},
         false},
        {"an empty folder", [](const fs::path& lock) { fs::create_directory(lock); }, {}, false},
        {"a socket", [](const fs::path& lock) { test::MakeSocketName(lock); }, {}, false},
        {"another owner's 0600 file",
         [](const fs::path& lock) {
             test::WriteFile(lock, "");
             // As root the file is another user's and the game plays
             // without root's override of file modes; otherwise the player
             // cannot open a file of no mode either.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(lock.c_str(), kOtherUser, kOtherUser), 0);
                 fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
             } else {
                 fs::permissions(lock, fs::perms::none);
             }
         },
         {},
         true},
        {"a file system whose flock fails",
         [](const fs::path&) {},
         {{"CVN_SHIM_FLOCK_ERROR", std::to_string(ENOLCK)}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseHome;
        const fs::path user = caseHome / "Corvane";
        fs::create_directories(user);
        c.arrange(user / "corvane.lock");
        ProcessOptions options;
        options.env["XDG_DATA_HOME"] = caseHome.path().string();
        options.env["CORVANE_DIALOG_ANSWER"] = "0";
        UseLockShim(options);
        options.env.insert(c.shim.begin(), c.shim.end());
        options.withoutFileAccessOverride = c.anotherOwner && ::geteuid() == 0;

        ProcessOptions first = options;
        first.env["CVN_SHIM_STOP_AFTER_LOCK"] = "corvane.lock";
        first.terminateSignal = SIGKILL;
        std::optional<ProcessResult> second;
        first.terminateWhen = [&](int pid) {
            // Stopped by the lock shim once it holds its lock.
            if (test::ProcessState(pid) == 'T') {
                second = RunProcess(CorvaneProgram(), options);
            }
            return second.has_value();
        };
        const ProcessResult firstRun = RunProcess(CorvaneProgram(), first);
        if (!second) {
            ADD_FAILURE() << "the first start never held the lock\n" << firstRun.err;
            continue;
        }
        EXPECT_EQ(second->exitCode, 1) << second->err;
        EXPECT_NE(second->err.find("Corvane is already running on the user folder"),
                  std::string::npos)
            << second->err;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "corvane.lock")));
        if (c.anotherOwner) {
            // Made anew by the game: its own, and a file it can open.
            struct stat lock
            {
            };
            ASSERT_EQ(::stat((user / "corvane.lock").c_str(), &lock), 0);
            EXPECT_EQ(lock.st_uid, ::geteuid());
            EXPECT_EQ(lock.st_mode & (S_IRUSR | S_IWUSR), S_IRUSR | S_IWUSR);
        }
        if (fs::exists(user / "elsewhere")) {
            EXPECT_EQ(test::ReadFile(user / "elsewhere"), "someone else's");
        }
    }
}

// With no lock to be had at all, the game starts as before, and says on the
// terminal as well as in its log that a second start will not be refused.
TEST_F(StartupProcess, WithoutAnyLockTheGameStartsAndSaysSoOnTheTerminal)
{
    ProcessOptions options;
    options.env["XDG_DATA_HOME"] = home.path().string();
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    UseLockShim(options);
    options.env["CVN_SHIM_FLOCK_ERROR"] = std::to_string(ENOLCK);
    options.env["CVN_SHIM_OFD_ERROR"] = std::to_string(ENOLCK);
    const ProcessResult r = RunProcess(CorvaneProgram(), options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string warning = "Cannot lock \"" + (home / "Corvane/corvane.lock").string() +
                                "\" (No locks available): a second start on this user folder "
                                "will not be refused.";
    EXPECT_NE(r.err.find(warning + "\n"), std::string::npos) << r.err;
    const std::string log = test::ReadFile(Logs() / "corvane.log");
    const size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t line = log.rfind('\n', at) + 1;
    EXPECT_NE(log.substr(line, at - line).find("[W]"), std::string::npos) << log;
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
