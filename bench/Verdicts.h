// The benchmarks' display: Google Benchmark's console table, then each
// figure as a ratio to a baseline from the same run (min and median over the
// interleaved rounds), with its goal and verdict.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// How a figure is measured. CPU time of the benchmark's thread, which a busy
// machine disturbs less than the wall clock; wall-clock time where the work
// is in other processes or waits for the disk; lookups per second of wall-
// clock time over all threads for the threaded figures.
enum class Measure { kCpuTime, kRealTime, kThroughput };

// One row of the verdict table: subject / baseline, both benchmark names;
// with no baseline, the subject's own counter "ratio" (a peak memory over a
// file's size), its median and min over the rounds.
struct Row {
    double rank;  // place in the table (the rows come from several files)
    const char* label;
    const char* subject;
    const char* baseline;  // null: the subject's "ratio"
    double goal;           // highest median ratio allowed; 0: reported without a goal
    Measure measure;
};

// Adds rows to the table; each benchmark file adds its own at start-up.
bool AddRows(std::vector<Row> rows);

class VerdictReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the ratios and the scale fit; the number of goals missed.
    int PrintVerdicts(std::ostream& out) const;

private:
    struct Rounds {
        std::vector<double> cpuNs, realNs, perSecond, ratio;  // one entry per round
        std::map<std::string, double> counters;               // of the last round
    };
    std::map<std::string, Rounds> rounds_;
    std::map<std::string, std::string> errors_;  // figure -> the first failed round's error
};

}  // namespace bench
