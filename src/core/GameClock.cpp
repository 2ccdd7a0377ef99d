/*
 * Runs the game's clocks from a steady nanosecond source that tests may replace: GameTimeNanos
 * counts from its first reading, and TickGameClock turns that into the whole-millisecond game
 * clock with a nanosecond carry, publishes a fractional millisecond clock, and folds each new
 * frame's length into a running mean that ScaleByFrameTime reads. The atomics carry these values
 * to other threads.
 */
#include "core/GameClock.h"

#include "core/WheelForce.h"

#include <boost/circular_buffer.hpp>

#include <algorithm>
#include <limits>

namespace cvn {

std::atomic<int64_t> gGameClockMs{0};
std::atomic<double> gClockNowMs{0.0};
std::atomic<double> gSmoothedFrameMs{0.0};
std::atomic<uint64_t> gFrameCounter{0};

namespace {

constexpr double kNanosPerMs = 1000000.0;
constexpr double kMsPerNano = 0.000001;
constexpr uint64_t kNanosPerMsWhole = 1000000;
constexpr int64_t kNanosPerSimTick = 10000;

// State of the clock thread (and of ResetGameTimers before that thread starts).
struct ClockState
{
    int64_t lastTime = 0;
    uint64_t carry = 0;
    int64_t clockBase = 0;
    uint64_t lastFrameCounter = 0;
    double previousFrameClock = static_cast<double>(kGameClockResetMs);
    double lastFrameDuration = 0.0;
    // One slot more than the window, so once full the front is the duration that just left the
    // window.
    boost::circular_buffer<double> frameTimes{kFrameTimeWindow + 1};
    double runningMean = 0.0;
};

ClockState gClock;
std::atomic<int64_t> gSimTimeOffset{0};
ThreadClock* gSource = nullptr;

int64_t SteadyNowNs()
{
    return (gSource != nullptr ? *gSource : SystemThreadClock()).NowNs();
}

// Steady-clock time of the first GameTimeNanos call; unset until then.
constexpr int64_t kOriginUnset = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> gOriginNs{kOriginUnset};

// The first caller fixes the origin; a racing caller takes the winner's.
int64_t OriginNs()
{
    int64_t origin = gOriginNs.load(std::memory_order_acquire);
    if (origin == kOriginUnset) {
        const int64_t now = SteadyNowNs();
        // On failure compare_exchange loads the winner's value into origin, so racing callers
        // return the same origin.
        origin = gOriginNs.compare_exchange_strong(origin, now, std::memory_order_acq_rel) ? now
                                                                                           : origin;
    }
    return origin;
}

// Moves the mean by (value - old) / n without summing the ring.
double MoveMean(double mean, double oldValue, double value, double n)
{
    if (oldValue > value) {
        return mean - (oldValue - value) / n;
    }
    if (value > oldValue) {
        return mean + (value - oldValue) / n;
    }
    return mean;
}

void RecordFrame(double duration)
{
    ClockState& c = gClock;
    c.lastFrameDuration = duration;
    c.frameTimes.push_back(duration);
    if (c.frameTimes.full()) {
        // The oldest entry is the one that just left the 500-frame window.
        c.runningMean = MoveMean(c.runningMean, c.frameTimes.front(), duration,
                                 static_cast<double>(kFrameTimeWindow));
    } else {
        // Until the ring fills this is the incremental mean: a mean of 20 over two frames and a
        // third of 32 moves by 12/3 to 24.
        c.runningMean = MoveMean(c.runningMean, c.runningMean, duration,
                                 static_cast<double>(c.frameTimes.size()));
    }
}

} // namespace

void SetGameClockSource(ThreadClock* clock)
{
    gSource = clock;
}

int64_t GameTimeNanos()
{
    // The origin first: "now" read before it is fixed would come out negative.
    const int64_t origin = OriginNs();
    return SteadyNowNs() - origin;
}

int64_t SimTimeTicks()
{
    return gSimTimeOffset.load(std::memory_order_relaxed) + GameTimeNanos() / kNanosPerSimTick;
}

void SetSimTimeOffset(int64_t offset)
{
    gSimTimeOffset.store(offset, std::memory_order_relaxed);
}

void ResetGameClock()
{
    SetSimTimeOffset(0);
    ResetGameTimers();
}

void ResetGameTimers()
{
    const int old = SetInterruptLevel(0);
    gGameClockMs.store(kGameClockResetMs, std::memory_order_relaxed);
    // lastTime is on the origin-relative scale of TickGameClock's now, clockBase on the raw steady
    // scale it subtracts from; swapping them would shift the clocks by the origin.
    gClock.lastTime = GameTimeNanos();
    gClock.carry = 0;
    gClockNowMs.store(static_cast<double>(kGameClockResetMs), std::memory_order_relaxed);
    gClock.clockBase = SteadyNowNs();
    SetInterruptLevel(old);
}

void TickGameClock()
{
    ClockState& c = gClock;
    const int64_t now = GameTimeNanos();
    // Elapsed nanoseconds plus the carry: 2,500,000 ns with 300,000 carried adds 2 whole ms and
    // carries 800,000 ns, so no fraction is lost across ticks.
    const double elapsed = static_cast<double>(static_cast<uint64_t>(now - c.lastTime) + c.carry);
    const auto whole = static_cast<uint64_t>(elapsed * kMsPerNano);
    gGameClockMs.fetch_add(static_cast<int64_t>(whole), std::memory_order_relaxed);
    c.carry = static_cast<uint64_t>(elapsed - static_cast<double>(whole * kNanosPerMsWhole));
    c.lastTime = now;
    const double clockNow = static_cast<double>(SteadyNowNs() - c.clockBase) / kNanosPerMs +
                            static_cast<double>(kGameClockResetMs);
    gClockNowMs.store(clockNow, std::memory_order_relaxed);

    const uint64_t frames = gFrameCounter.load(std::memory_order_relaxed);
    // A frame is recorded only when the counter has moved, so ticks between frames leave the mean
    // alone; the kMaxFrameMs cap keeps one stall from swamping it.
    if (frames != c.lastFrameCounter) {
        c.lastFrameCounter = frames;
        RecordFrame(std::min(kMaxFrameMs, clockNow - c.previousFrameClock));
        gSmoothedFrameMs.store(GetSmoothedFrameTime(), std::memory_order_relaxed);
        c.previousFrameClock = clockNow;
    }
    AddWheelImpact(gWheelForceOutput.load(std::memory_order_relaxed));
}

double GetSmoothedFrameTime()
{
    return gClock.runningMean;
}

int SetInterruptLevel(int)
{
    return 0;
}

void ResetGameClockState()
{
    // The origin goes back to unset too, so the next GameTimeNanos call fixes a new one.
    gClock = ClockState{};
    gSimTimeOffset = 0;
    gGameClockMs = 0;
    gClockNowMs = 0.0;
    gSmoothedFrameMs = 0.0;
    gFrameCounter = 0;
    gOriginNs = kOriginUnset;
    ResetWheelForce();
}

} // namespace cvn
