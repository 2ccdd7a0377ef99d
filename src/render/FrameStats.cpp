/*
 * Measures frame times with the steady clock. Tick takes the time since the previous Tick and,
 * when reporting is on, adds it to a running total and logs a summary once the interval has
 * passed. FormatReport both formats and resets the totals, so each report covers only the frames
 * since the previous one.
 */
#include "render/FrameStats.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

namespace cvn {
namespace {

constexpr float kNanosPerSecond = 1e9f;
constexpr float kMillisPerSecond = 1000.0f;

} // namespace

int64_t FrameStats::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// lastReportTime_ is declared after lastTimeStamp_, so it can copy the time stamp initialised just
// before it.
FrameStats::FrameStats(VkeDevice& device)
    : device_(device), lastTimeStamp_(NowNs()), lastReportTime_(lastTimeStamp_)
{
}

void FrameStats::Tick()
{
    const int64_t now = NowNs();
    lastFrameTime_ = static_cast<float>(now - lastTimeStamp_) / kNanosPerSecond;
    highestFrameTime_ = std::max(highestFrameTime_, lastFrameTime_);
    lastTimeStamp_ = now;
    // The negated comparison also turns reporting off for a NaN interval. The last and highest
    // frame times are still updated.
    if (!(reportInterval_ >= 0.0f)) {
        return;
    }
    total_ += lastFrameTime_;
    frameCount_ += 1;
    if (static_cast<float>(now - lastReportTime_) / kNanosPerSecond > reportInterval_) {
        Report();
        if (dumpAllocatorStats_) {
            DumpAllocatorStats();
        }
    }
}

void FrameStats::Report()
{
    spdlog::info("{}", FormatReport());
}

std::string FrameStats::FormatReport()
{
    const float frames = static_cast<float>(frameCount_);
    // Example: 120 frames totalling 2.0 s give a 16.666667ms average and 60.00 FPS.
    std::string text = fmt::format(
        "Rendering average frame time: {:f}ms across {:d} frames ({:.2f} FPS - Highest frame "
        "time: {:f}ms)",
        total_ / frames * kMillisPerSecond, frameCount_, frames / total_,
        highestFrameTime_ * kMillisPerSecond);
    lastReportTime_ = NowNs();
    total_ = 0.0f;
    highestFrameTime_ = 0.0f;
    frameCount_ = 0;
    return text;
}

std::string FrameStats::DumpAllocatorStats() const
{
    return device_.GetAllocator().BuildStatsString(false);
}

} // namespace cvn
