#pragma once
// Wall time between main-loop passes: the last and the highest frame time, and
// at a chosen interval a log line with the average, the highest and the frame
// rate (off by default), optionally followed by the allocator's statistics.

#include "render/VkeDevice.h"

#include <cstdint>
#include <string>

namespace cvn {

class FrameStats
{
public:
    explicit FrameStats(VkeDevice& device);

    void Tick();
    void Report();
    std::string FormatReport();
    std::string DumpAllocatorStats() const;
    // End-of-frame hook; nothing to do.
    void End() {}

    // Seconds between reports; negative turns reporting off.
    void SetReportInterval(float seconds) { reportInterval_ = seconds; }
    void SetDumpAllocatorStats(bool on) { dumpAllocatorStats_ = on; }

    float GetLastFrameTime() const { return lastFrameTime_; }
    float GetHighestFrameTime() const { return highestFrameTime_; }
    float GetTotal() const { return total_; }
    uint32_t GetFrameCount() const { return frameCount_; }

private:
    static int64_t NowNs();

    VkeDevice& device_;
    float lastFrameTime_ = 0.0f;
    int64_t lastTimeStamp_;
    float total_ = 0.0f;
    float highestFrameTime_ = 0.0f;
    uint32_t frameCount_ = 0;
    int64_t lastReportTime_;
    float reportInterval_ = -1.0f;
    bool dumpAllocatorStats_ = false;
};

} // namespace cvn
