// The corvane program as a whole: options, exit codes, the crash box.
#include "core/ProgramInfo.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::CorvaneProgram;
using test::ProcessOptions;
using test::ProcessResult;
using test::TempDir;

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
