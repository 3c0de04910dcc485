#pragma once

// The limits a benchmark states for its figures. Each figure is the median
// of the benchmark's runs; the program prints every check and exits non-zero
// when one figure misses its limit, so a run that misses it cannot pass for
// a good one.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace BenchLimits {

// The median of the values (the upper middle one of an even count); 0 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

enum class Bound {
    Below,   // the figure must stay under the limit
    AtMost,  // the figure may reach the limit
    AtLeast, // the figure must reach the limit
};

struct Check {
    std::string figure;
    const char* taken; // "median" or "worst"
    std::size_t runs;
    double value;
    Bound bound;
    double limit;
    bool met;
};

inline std::vector<Check>& Checks()
{
    static std::vector<Check> checks;
    return checks;
}

inline bool Meets(double value, Bound bound, double limit)
{
    return bound == Bound::Below ? value < limit : bound == Bound::AtMost ? value <= limit : value >= limit;
}

// Checks one figure given as the values of all runs: their median counts.
// No runs miss the limit.
inline void Require(const std::string& figure, const std::vector<double>& runs, Bound bound, double limit)
{
    const double value = Median(runs);
    Checks().push_back({figure, "median", runs.size(), value, bound, limit, !runs.empty() && Meets(value, bound, limit)});
}

// Checks a figure that every run must meet, such as a protocol's minimum:
// the worst run counts.
inline void RequireEach(const std::string& figure, const std::vector<double>& runs, Bound bound, double limit)
{
    double worst = 0.0;
    if (!runs.empty())
        worst = bound == Bound::AtLeast ? *std::min_element(runs.begin(), runs.end())
                                        : *std::max_element(runs.begin(), runs.end());
    Checks().push_back({figure, "worst", runs.size(), worst, bound, limit, !runs.empty() && Meets(worst, bound, limit)});
}

// Prints every check; the program's exit code: 0 when every limit was met.
inline int Report()
{
    int missed = 0;
    for (const Check& check : Checks()) {
        const char* relation = check.bound == Bound::Below    ? "under"
                               : check.bound == Bound::AtMost ? "at most"
                                                              : "at least";
        std::printf("limit: %s, %s of %zu run%s %.3f, must be %s %.3f: %s\n", check.figure.c_str(), check.taken,
                    check.runs, check.runs == 1 ? "" : "s", check.value, relation, check.limit,
                    check.met ? "met" : "MISSED");
        if (!check.met)
            ++missed;
    }
    if (missed > 0)
        std::printf("%d limit%s missed\n", missed, missed == 1 ? "" : "s");
    std::fflush(stdout);
    return missed > 0 ? 1 : 0;
}

} // namespace BenchLimits
