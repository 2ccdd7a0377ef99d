// The CPU cost of one simulation tick with eight live cars (the local car and
// seven drones) on a builder loop: 10,000 ticks at injected 5 ms tick times,
// each timed on the thread's CPU clock. The goal is a p99 within 100 us, 2 %
// of the tick.
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "game/race/RaceState.h"
#include "game/race/SimTick.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kTicks = 10000;
constexpr std::int64_t kTickMicros = 5000;
constexpr int kDrones = 7;

double ThreadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// The race tests' clean race, on a loop.
class LoopRace : public cvn::test::RaceTest
{
public:
    LoopRace()
    {
        LoadRoad(cvn::fixtures::TrackBuilder().Oval());
        cvn::test::StartRace(kDrones);
    }
    void TestBody() override {}
};

void SimTickCost(benchmark::State& state)
{
    std::vector<double> costs;
    costs.reserve(kTicks);
    for (auto _ : state) {
        LoopRace race;
        cvn::test::RaceClock clock;
        costs.clear();
        for (int i = 0; i < kTicks; ++i) {
            clock.AdvanceMicros(kTickMicros);
            const double start = ThreadCpuMicros();
            cvn::SimTick();
            costs.push_back(ThreadCpuMicros() - start);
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
