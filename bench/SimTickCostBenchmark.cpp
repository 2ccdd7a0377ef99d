// The CPU cost of one simulation tick with eight cars racing: the replay race
// of the race tests (the local car on its recorded inputs, seven drones on a
// synthetic loop), 12,000 ticks of 5 ms with the race frame at 60 Hz between
// them, each tick timed on the thread's CPU clock. The goal is a p99 within
// 100 us, 2 % of the tick.
#include "ReplayRace.h"

#include "game/race/SimTick.h"
#include "game/race/records/RaceState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr std::uint32_t kSeed = 1;

double ThreadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

void SimTickCost(benchmark::State& state)
{
    std::vector<double> costs;
    costs.reserve(cvn::test::kReplayTicks);
    for (auto _ : state) {
        cvn::fixtures::AssetSandbox sandbox;
        cvn::test::ReplayRace race(sandbox, kSeed);
        costs.clear();
        for (int i = 0; i < cvn::test::kReplayTicks; ++i) {
            race.BeginTick();
            const double start = ThreadCpuMicros();
            cvn::SimTick();
            costs.push_back(ThreadCpuMicros() - start);
            race.EndTick();
        }
        benchmark::DoNotOptimize(cvn::gCarState[1].position);
    }
    std::sort(costs.begin(), costs.end());
    state.counters["median_us"] = costs[costs.size() / 2];
    state.counters["p99_us"] = costs[costs.size() * 99 / 100];
    state.counters["max_us"] = costs.back();
}

} // namespace

BENCHMARK(SimTickCost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
