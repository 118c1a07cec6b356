#pragma once
// The main of a benchmark program whose set-up can fail: the body sets up what the benchmarks use,
// runs them (benchmark::RunSpecifiedBenchmarks) while it lives, and lets it go; a failure anywhere is
// told with the program's name and ends the program with 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

namespace bench {

template <class Body>
int run_main(int argc, char** argv, const char* program, Body&& body)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        body();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", program, failure.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
