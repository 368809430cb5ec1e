// The benchmarks' display: Google Benchmark's console table, then each
// figure as a ratio to its baseline from the same run, with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class VerdictReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the ratios and the scale curves; the number of goals missed.
    int PrintVerdicts(std::ostream& out) const;

private:
    struct Figure {
        double ns = 0;         // CPU time per iteration
        double realNs = 0;     // wall-clock time per iteration
        double perSecond = 0;  // items_per_second, when counted
        double bound = 0;      // scale runs: keys read x bytes of the files
        long long n = 0;       // scale runs: the size (counter "n")
        bool median = false;   // taken from the median of repetitions
        double ratio = 0;      // a figure's own ratio (counter "ratio") ...
        double goal = 0;       // ... and its goal (counter "goal"; 0: none)
    };
    std::map<std::string, Figure> figures_;
    std::vector<std::string> order_;
};

}  // namespace bench
