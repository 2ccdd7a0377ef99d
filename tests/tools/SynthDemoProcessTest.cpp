// corvane itself on the synthetic set, as scripts/run.sh --demo starts it:
// it runs its start-up and first screens without an error and without a
// lookup of a name the set lacks.

#include "app/WindowedConfig.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"
#include "synth/SynthData.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(8);

TEST(SynthDemoProcess, TheGameRunsOnTheSyntheticSetWithoutAMissingName)
{
    test::TempDir home;
    const fs::path user = home / "Corvane";
    test::WriteWindowedConfig(user, 640, 480);
    synth::WriteSyntheticData(user / "Data", 1);

    test::ProcessOptions options;
    options.env["XDG_DATA_HOME"] = home.path().string();
    options.env["CORVANE_DIALOG_ANSWER"] = "0";
    const Clock::time_point start = Clock::now();
    options.terminateWhen = [&](int) {
        return Clock::now() - start > kRunTime;
    };
    const test::ProcessResult r = RunProcess(test::CorvaneProgram(), options);

    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = test::ReadFile(user / "Logs/corvane.log");
    EXPECT_EQ(log.find("[E]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to find"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
}

} // namespace
} // namespace cvn
