// A profile scope's entry and exit against two reads of the same clock, the least that timing a
// scope can cost. Target: within 3x.
#include <benchmark/benchmark.h>

#include "base/Profiler.h"

namespace {

const char main_name[] = "Main";
const char scope_name[] = "Bench::scope()";

void BM_TwoClockReads(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(velko::clock_ticks());
        benchmark::DoNotOptimize(velko::clock_ticks());
    }
}
BENCHMARK(BM_TwoClockReads);

void BM_ScopeEntryAndExit(benchmark::State& state)
{
    // Entered under a running scope, as in the game; the first entry (calibration) happens here.
    velko::ProfileScope main(main_name);
    for (auto _ : state) {
        velko::ProfileScope scope(scope_name);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScopeEntryAndExit);

} // namespace
