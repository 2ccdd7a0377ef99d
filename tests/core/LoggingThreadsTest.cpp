// The log's writer thread and shut-down, under the thread checker: the sinks
// the writer used must not be freed before it has ended.

#include "core/Logging.h"
#include "core/UserFolders.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <string>

namespace cvn {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

constexpr int kRuns = 5;

TEST(LoggingThreads, ShutDownAfterTheWriterFlushedFreesTheSinksSafely)
{
    for (int run = 0; run < kRuns; ++run) {
        TempDir temp;
        const ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
        ResetUserFolders();
        InitLogging();
        // A warning is flushed at once by the writer thread; wait until it has
        // been, so that the writer's last use of the file sink lies behind us.
        spdlog::warn("run {}", run);
        const std::string line = "run " + std::to_string(run);
        EXPECT_TRUE(test::PollUntil([&] {
            return ReadFile(temp / "Corvane/Logs/corvane.log").find(line) != std::string::npos;
        }));
        ShutdownLogging();
    }
    ResetUserFolders();
}

} // namespace
} // namespace cvn
