/*
 * Checks log rotation and logger set-up. PrepareLogFilePath renames a previous corvane.log after
 * its UTC write time, prunes the stamped logs to five while keeping the one just renamed, leaves
 * other files and folders alone, and returns an empty path when the Logs path is missing or a
 * file. InitLogging, run under a temporary XDG_DATA_HOME, writes a diagnostic block then formatted
 * lines to Corvane/Logs/corvane.log, and logs to the console alone when that folder is a file.
 */
#include "core/Logging.h"

#include "core/UserFolders.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <regex>
#include <set>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// A file with a given age, in seconds before a fixed reference time.
void MakeFile(const fs::path& path, int ageSeconds)
{
    WriteFile(path, path.filename().string());
    // Taken on the first call and shared by later ones, so ages across files compare against one
    // time; a larger age means an older file.
    static const auto reference = fs::file_time_type::clock::now();
    fs::last_write_time(path, reference - std::chrono::seconds(ageSeconds));
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

TEST(LogRotation, FirstRunTouchesNothing)
{
    TempDir logs;
    MakeFile(logs / "corvane-20240101-000000.log", 100);
    // With no corvane.log there is nothing to rotate; the stamped log stays and the path of the
    // new log is still returned.
    EXPECT_EQ(PrepareLogFilePath(logs.path()), logs / "corvane.log");
    EXPECT_EQ(Names(logs.path()), std::set<std::string>{"corvane-20240101-000000.log"});
}

TEST(LogRotation, PreviousLogGetsItsUtcTimeStamp)
{
    TempDir logs;
    WriteFile(logs / "corvane.log", "previous run");
    // 2024-03-05 06:07:08 UTC
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(1709618828));
    fs::last_write_time(logs / "corvane.log", std::chrono::file_clock::from_sys(written));
    // The returned path is corvane.log again, free for the new run once the old one is renamed.
    EXPECT_EQ(PrepareLogFilePath(logs.path()), logs / "corvane.log");
    EXPECT_EQ(Names(logs.path()), std::set<std::string>{"corvane-20240305-060708.log"});
    EXPECT_EQ(ReadFile(logs / "corvane-20240305-060708.log"), "previous run");
}

TEST(LogRotation, SevenOlderLogsAndTheCurrentLeaveFive)
{
    TempDir logs;
    for (int i = 1; i <= 7; ++i) {
        // Ages run from 990 seconds for old1 down to 930 for old7, so old1 to old3 are the oldest.
        MakeFile(logs / ("corvane-old" + std::to_string(i) + ".log"), 1000 - i * 10);
    }
    MakeFile(logs / "corvane.log", 1);
    // Not logs of ours: a different extension, another stem, a folder.
    MakeFile(logs / "corvane-notes.txt", 5000);
    MakeFile(logs / "other.log", 5000);
    fs::create_directories(logs / "corvane-dir.log");

    PrepareLogFilePath(logs.path());

    std::set<std::string> names = Names(logs.path());
    EXPECT_EQ(names.count("corvane-old1.log") + names.count("corvane-old2.log") +
                  names.count("corvane-old3.log"),
              0u);
    for (int i = 4; i <= 7; ++i) {
        EXPECT_EQ(names.count("corvane-old" + std::to_string(i) + ".log"), 1u) << i;
    }
    EXPECT_EQ(names.count("corvane.log"), 0u);
    EXPECT_EQ(names.count("corvane-notes.txt"), 1u);
    EXPECT_EQ(names.count("other.log"), 1u);
    EXPECT_EQ(names.count("corvane-dir.log"), 1u);
    // corvane-dir.log is a folder, not a log; the five counted are old4 to old7 and the renamed
    // current log.
    size_t logCount = 0;
    for (const auto& n : names) {
        logCount += n.starts_with("corvane-") && n.ends_with(".log") && n != "corvane-dir.log";
    }
    EXPECT_EQ(logCount, 5u);
}

TEST(LogRotation, CurrentLogSurvivesEvenWhenItIsTheOldest)
{
    TempDir logs;
    for (int i = 1; i <= 6; ++i) {
        // Ages from 99 to 94 seconds, all newer than the current log's year-2000 time.
        MakeFile(logs / ("corvane-new" + std::to_string(i) + ".log"), 100 - i);
    }
    WriteFile(logs / "corvane.log", "current");
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(946684800)); // 2000-01-01
    fs::last_write_time(logs / "corvane.log", std::chrono::file_clock::from_sys(written));

    PrepareLogFilePath(logs.path());

    EXPECT_EQ(ReadFile(logs / "corvane-20000101-000000.log"), "current");
    // Six newer logs and the renamed current one make seven, cut to five; the renamed one is kept
    // although it is the oldest.
    EXPECT_EQ(Names(logs.path()).size(), 5u);
}

TEST(LogRotation, SameSecondReplacesTheOlderLog)
{
    TempDir logs;
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(1709618828));
    WriteFile(logs / "corvane-20240305-060708.log", "first run");
    WriteFile(logs / "corvane.log", "second run");
    fs::last_write_time(logs / "corvane.log", std::chrono::file_clock::from_sys(written));
    PrepareLogFilePath(logs.path());
    // The stamped name is taken already, and the rename replaces that file.
    EXPECT_EQ(ReadFile(logs / "corvane-20240305-060708.log"), "second run");
}

TEST(LogRotation, LogsPathThatIsAFileMeansConsoleOnly)
{
    TempDir temp;
    WriteFile(temp / "Logs", "not a folder");
    // An empty path means no log file; a missing folder gives the same result.
    EXPECT_TRUE(PrepareLogFilePath(temp / "Logs").empty());
    EXPECT_TRUE(PrepareLogFilePath(temp / "missing").empty());
}

class LoggingTest : public testing::Test
{
protected:
    void SetUp() override { ResetUserFolders(); }
    void TearDown() override
    {
        ShutdownLogging();
        ResetUserFolders();
    }
    TempDir temp;
    // Logs then land under Corvane/Logs inside the temporary folder.
    ScopedEnv xdg{"XDG_DATA_HOME", temp.path().string()};
};

TEST_F(LoggingTest, WritesTheDiagnosticBlockAndFormattedLines)
{
    InitLogging();
    spdlog::info("hello {}", 42);
    spdlog::warn("careful");
    spdlog::error("broken");
    // Shutting down before reading makes every line reach the file.
    ShutdownLogging();

    std::string log = ReadFile(temp / "Corvane/Logs/corvane.log");
    EXPECT_EQ(log.find('\r'), std::string::npos);
    // Group 1 captures the one-letter level and group 2 the message after the time and thread
    // number.
    const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[([IWE])\] \[t \d+\] (.*))");
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
        std::string text = log.substr(start, end - start);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        lines.emplace_back(m[1], m[2]);
        start = end + 1;
    }
    // Four diagnostic lines come before the three logged here.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].second, "Diagnostic information:");
    EXPECT_TRUE(lines[1].second.starts_with("  Processor - "));
    EXPECT_TRUE(lines[2].second.starts_with("  Memory - "));
    EXPECT_TRUE(lines[3].second.starts_with("  Operating System - "));
    EXPECT_EQ(lines[4], (std::pair<std::string, std::string>{"I", "hello 42"}));
    EXPECT_EQ(lines[5], (std::pair<std::string, std::string>{"W", "careful"}));
    EXPECT_EQ(lines[6], (std::pair<std::string, std::string>{"E", "broken"}));
}

// A killed program keeps what it logged: warnings are flushed with the line,
// the rest by the periodic flush, without waiting for the shut-down.
TEST_F(LoggingTest, LinesReachTheFileWhileTheProgramRuns)
{
    InitLogging();
    // Warnings and above are flushed as they are written; the info line below waits for the
    // periodic flush.
    EXPECT_EQ(spdlog::get(kLoggerName)->flush_level(), spdlog::level::warn);
    spdlog::info("an ordinary line");
    const fs::path file = temp / "Corvane/Logs/corvane.log";
    // One second is the promise, which a busy machine may not keep.
    EXPECT_TRUE(test::PollUntil(
        [&] { return ReadFile(file).find("an ordinary line") != std::string::npos; }));
}

TEST_F(LoggingTest, LogsFolderThatIsAFileLogsToTheConsoleOnly)
{
    fs::create_directories(temp / "Corvane");
    WriteFile(temp / "Corvane/Logs", "not a folder");
    ASSERT_NO_THROW(InitLogging());
    spdlog::info("console only");
    EXPECT_EQ(ReadFile(temp / "Corvane/Logs"), "not a folder");
    ASSERT_NE(spdlog::get(kLoggerName), nullptr);
    // One sink is left, the console, and the file at the Logs path is unchanged.
    EXPECT_EQ(spdlog::get(kLoggerName)->sinks().size(), 1u);
}

} // namespace
} // namespace cvn
