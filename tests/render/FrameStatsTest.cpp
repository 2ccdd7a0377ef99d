/*
 * Checks FrameStats on a real device: with no report interval set it only tracks the longest frame
 * and logs nothing; with an interval set, a Tick after the interval has passed logs the average
 * and starts a new period.
 */
#include "GpuTestEnvironment.h"

#include "render/FrameStats.h"

#include "support/LogCapture.h"

#include <thread>

namespace cvn {
namespace {

using namespace std::chrono_literals;

class FrameStatsTest : public test::GpuTest
{
protected:
    void SetUp() override { StartGpu(); }
    test::LogCapture log;
};

TEST_F(FrameStatsTest, ReportsNothingByDefault)
{
    FrameStats stats(*device);
    for (int i = 0; i < 1000; ++i) {
        stats.Tick();
    }
    std::this_thread::sleep_for(20ms);
    stats.Tick();
    EXPECT_EQ(stats.GetTotal(), 0.0f);
    EXPECT_EQ(stats.GetFrameCount(), 0u);
    // The 20 ms sleep makes one frame at least 0.019 s long, so the highest frame time is still
    // tracked.
    EXPECT_GE(stats.GetHighestFrameTime(), 0.019f);
    EXPECT_FALSE(log.Contains("Rendering average"));
}

TEST_F(FrameStatsTest, ReportsAtTheInterval)
{
    FrameStats stats(*device);
    stats.SetReportInterval(0.05f);
    stats.SetDumpAllocatorStats(true);
    stats.Tick();
    EXPECT_FALSE(log.Contains("Rendering average"));
    // 60 ms passes the 50 ms interval, so the next Tick reports.
    std::this_thread::sleep_for(60ms);
    stats.Tick();
    EXPECT_TRUE(log.Contains("[I] Rendering average frame time: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" frames ("));
    EXPECT_EQ(stats.GetFrameCount(), 0u) << "a report starts a new period";
    EXPECT_EQ(stats.GetHighestFrameTime(), 0.0f);
    EXPECT_NE(stats.DumpAllocatorStats().find("Allocations"), std::string::npos);
}

} // namespace
} // namespace cvn
