// The main thread's CPU per frame during a race: corvane runs in this process
// on the synthetic data set (a 640x480 window, 8 cars, the full HUD), played
// by the whole-game test's player. Once the race has run for a while, each
// frame's CPU time of the main thread is taken from the thread's own CPU
// clock, so time blocked on the GPU (fence waits, image acquire, present) is
// not counted, nor is the player's own work between frames. Reported: the
// median and the 99th percentile in ms; the goal is 4.2 ms. Run it without
// the validation layer:
//   CVN_VALIDATION=off tests/support/with-display.sh build/release/bench/race_frame_benchmark

#include "GamePlayer.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "support/TempDir.h"
#include "synth/SynthData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using namespace cvn;

constexpr std::int16_t kTrack = 1;
constexpr int kLaps = 99;
constexpr std::int64_t kWarmUpMs = 3000;
constexpr std::size_t kFrames = 1500;
constexpr double kP99 = 0.99;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// The main thread's CPU of kFrames race frames, ms.
std::vector<double> RaceFrameCpu()
{
    test::TempDir home;
    const std::filesystem::path user = home / "Corvane";
    synth::WriteSyntheticData(user / "Data", 1);
    test::WriteRaceConfig(user, {{kTrack}, kLaps, 640, 480});
    const test::ScopedEnv dataHome("XDG_DATA_HOME", home.path().string());
    const test::ScopedEnv answers("CORVANE_DIALOG_ANSWER", "0");

    test::GamePlayer player({.tracks = {kTrack}, .attract_ms = 1000});
    std::vector<double> frames;
    double frameStart = 0.0;
    bool timing = false;
    std::int64_t raceSince = -1;
    static_cast<void>(test::RunCorvaneInProcess([&] {
        const double frameEnd = ThreadCpuMs();
        const std::int64_t now = gGameClockMs.load(std::memory_order_relaxed);
        if (gGameMode == kModeRace) {
            raceSince = raceSince < 0 ? now : raceSince;
            if (timing) {
                frames.push_back(frameEnd - frameStart);
            }
            timing = now - raceSince >= kWarmUpMs;
        } else {
            timing = false;
        }
        player.Frame();
        const bool more = frames.size() < kFrames && (raceSince < 0 || gGameMode == kModeRace);
        if (!more) {
            player.Detach();
        }
        frameStart = ThreadCpuMs();
        return more;
    }));
    return frames;
}

void BM_RaceFrameMainThreadCpu(benchmark::State& state)
{
    std::vector<double> frames;
    for (auto _ : state) {
        frames = RaceFrameCpu();
        if (frames.empty()) {
            state.SkipWithError("the race never ran");
            return;
        }
        std::sort(frames.begin(), frames.end());
        state.SetIterationTime(frames[frames.size() / 2] / 1000.0);
    }
    const auto at = [&](double share) {
        return frames[std::min(frames.size() - 1, static_cast<std::size_t>(
                                                      share * static_cast<double>(frames.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(kP99);
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_RaceFrameMainThreadCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
