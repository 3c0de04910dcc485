#pragma once

// The harness of the benchmarks that time one piece of work at a small and
// a large size and limit how much the large one costs against the small one.
// Each run times both sizes one after the other, so a burst of another
// program on a shared machine shows in one run's ratio, not in the median;
// the median ratio is checked against the limit (see Limits.h).

#include "Limits.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace BenchLimits {

struct SizeRatio {
    // What is timed, and each size in words: "multi-column sort",
    // "10,000 rows", "20,000 rows".
    const char* what;
    const char* small;
    const char* large;
    // How the times are printed: "ms" (1e3), "us" (1e6) or "ns" (1e9), and
    // after what, with each size: "per child" gives "12.3 ns per child".
    const char* unit;
    double scale;
    const char* per = "";
    // The limit, and the name of its figure in the report.
    const char* figure = "";
    Bound bound = Bound::Below;
    double limit = 0.0;
    int runs = 5;
};

struct SizeRuns {
    std::vector<double> small, large, ratios;
};

// Runs the small and the large work the number of runs given, a ratio for
// each (a large one when the small one took no time).
template <class Small, class Large>
SizeRuns TimeSizes(const SizeRatio& bench, Small timeSmall, Large timeLarge)
{
    SizeRuns runs;
    for (int run = 0; run < bench.runs; ++run) {
        runs.small.push_back(timeSmall());
        runs.large.push_back(timeLarge());
        runs.ratios.push_back(runs.small.back() > 0.0 ? runs.large.back() / runs.small.back() : 1e9);
    }
    return runs;
}

// Prints the medians and the ratio, sets the benchmark's counters and
// checks the limit.
inline void ReportSizes(benchmark::State& state, const SizeRatio& bench, const SizeRuns& runs)
{
    const double small = Median(runs.small) * bench.scale;
    const double large = Median(runs.large) * bench.scale;
    const double ratio = Median(runs.ratios);
    state.counters[std::string("small_") + bench.unit] = small;
    state.counters[std::string("large_") + bench.unit] = large;
    state.counters["ratio"] = ratio;
    const char* relation = bench.bound == Bound::Below    ? "stay below"
                           : bench.bound == Bound::AtMost ? "stay within"
                                                          : "reach";
    const std::string per = bench.per[0] != '\0' ? std::string(" ") + bench.per : std::string();
    std::printf("%s: %.2f %s%s (%s), %.2f %s%s (%s), ratio %.2f, median of %zu runs (must %s %g)\n", bench.what,
                small, bench.unit, per.c_str(), bench.small, large, bench.unit, per.c_str(), bench.large, ratio,
                runs.ratios.size(), relation, bench.limit);
    Require(bench.figure, runs.ratios, bench.bound, bench.limit);
}

// The benchmark's one run: times both sizes and reports them.
template <class Small, class Large>
void RunSizes(benchmark::State& state, const SizeRatio& bench, Small timeSmall, Large timeLarge)
{
    SizeRuns runs;
    for (auto _ : state)
        runs = TimeSizes(bench, timeSmall, timeLarge);
    ReportSizes(state, bench, runs);
}

// The program's main: runs the benchmarks asked for, then prints every
// check; non-zero when a limit was missed or an argument is not known.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Report();
}

} // namespace BenchLimits
