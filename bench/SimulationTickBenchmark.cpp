// The simulation thread's tick period on this machine: median and 99th
// percentile over a few seconds (for the record; the goal is 5 ms).
#include "core/SimulationThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void SimulationTickPeriod(benchmark::State& state)
{
    std::vector<Clock::time_point> starts;
    // The capacity caps what is stored: the callback stops appending once it is full, so the
    // vector never reallocates while the thread runs; at the 5 ms goal a 3 s run records only
    // about 600 starts.
    starts.reserve(4000);
    std::mutex mutex;
    for (auto _ : state) {
        starts.clear();
        cvn::SimulationThread thread(&mutex, [&] {
            if (starts.size() < starts.capacity()) {
                starts.push_back(Clock::now());
            }
        });
        thread.Start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        thread.Stop();
    }
    std::vector<double> periods;
    // Periods are the gaps between consecutive recorded starts, so n starts give n-1 periods, and
    // the ticks counter adds the first start back.
    for (size_t i = 1; i < starts.size(); ++i) {
        periods.push_back(
            std::chrono::duration<double, std::micro>(starts[i] - starts[i - 1]).count());
    }
    std::sort(periods.begin(), periods.end());
    if (!periods.empty()) {
        state.counters["median_us"] = periods[periods.size() / 2];
        // The index size*99/100 always stays below size, e.g. 599 periods give index 593.
        state.counters["p99_us"] = periods[periods.size() * 99 / 100];
        state.counters["ticks"] = static_cast<double>(periods.size() + 1);
    }
}

} // namespace

BENCHMARK(SimulationTickPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
