#include "Verdicts.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Single-thread figures count the thread's CPU time, which a busy machine
// disturbs less than the wall clock (kCpuRate shows it as lookups per
// second); a refresh waits for the disk, so its wall-clock time counts;
// threaded figures compare lookups per second of wall-clock time.
enum class Measure { kCpuTime, kCpuRate, kRealTime, kThroughput };

// A figure, the baseline it is divided by, and the highest ratio allowed
// (0: reported without a goal).
struct Pair {
    const char* label;
    const char* subject;
    const char* baseline;
    double goal;
    Measure measure;
};

const Pair kPairs[] = {
    {"start-up: SetSystemInfo / load+free", "startup/SetSystemInfo", "startup/baseline_load_files",
     1.0, Measure::kCpuTime},
    {"large board: SetSystemInfo / load+free", "startup/large_board/SetSystemInfo",
     "startup/large_board/baseline_load_files", 0.5, Measure::kCpuTime},
    {"reader 10,000 keys / iniparser_load", "reader/keys/10000", "reader/iniparser_load_keys/10000",
     0.05, Measure::kCpuTime},
    {"reader 20,000 keys / 10,000 keys", "reader/keys/20000", "reader/keys/10000", 2.2,
     Measure::kCpuTime},
    {"reader 10,000 keys / floor", "reader/ordinary_keys/10000", "reader/floor/10000", 8.0,
     Measure::kCpuTime},
    {"reader 100,000 keys / floor", "reader/ordinary_keys/100000", "reader/floor/100000", 8.0,
     Measure::kCpuTime},
    {"reader crafted keys / ordinary, 100k", "reader/crafted_keys/100000",
     "reader/ordinary_keys/100000", 2.0, Measure::kCpuTime},
    {"reader example files / iniparser_load", "reader/example_board_files",
     "reader/iniparser_load_example_board_files", 0.5, Measure::kCpuTime},
    {"CheckCS 64 KiB / read()", "integrity/CheckCS/64KiB", "integrity/read/64KiB", 1.5,
     Measure::kCpuTime},
    {"CheckCS 4 MiB / read()", "integrity/CheckCS/4MiB", "integrity/read/4MiB", 1.5,
     Measure::kCpuTime},
    {"UpdateCS 64 KiB / read()", "integrity/UpdateCS/64KiB", "integrity/read/64KiB", 0,
     Measure::kRealTime},
    {"UpdateCS 4 MiB / read()", "integrity/UpdateCS/4MiB", "integrity/read/4MiB", 0,
     Measure::kRealTime},
    {"module int, 1 thread", "module/int/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kCpuRate},
    {"module string, 1 thread", "module/string/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kCpuRate},
    {"module bytes, 1 thread", "module/bytes/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kCpuRate},
    {"module int, default file, 1 thread", "module/int_default/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 0, Measure::kCpuRate},
    {"module int, 8 threads", "module/int/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {"module string, 8 threads", "module/string/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {"module bytes, 8 threads", "module/bytes/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {"systeminfo --version / cat of a small file", "tool/version/real_time",
     "tool/baseline_cat_small_file/real_time", 1.5, Measure::kRealTime},
};

// How much more the configuration's share of a scale curve may grow than
// keys read x file size before it counts as worse than linear (room for
// timing noise).
constexpr double kScaleSlack = 1.25;

std::string Time(double ns) {
    char buf[32];
    if (ns >= 1e6)
        std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(buf, sizeof buf, "%.1f us", ns / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    return buf;
}

std::string Rate(double perSecond) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g/s", perSecond);
    return buf;
}

std::string Family(const std::string& name) { return name.substr(0, name.rfind('/')); }

}  // namespace

void VerdictReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        const bool median = run.run_type == Run::RT_Aggregate;
        if (median && (run.aggregate_name != "median" || run.aggregate_unit != benchmark::kTime))
            continue;
        const std::string name = run.run_name.str();
        auto it = figures_.find(name);
        if (it == figures_.end()) {
            order_.push_back(name);
        } else if (it->second.median && !median) {
            continue;  // the median stands for the repetitions
        }
        Figure f;
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        f.ns = run.GetAdjustedCPUTime() * toNs;
        f.realNs = run.GetAdjustedRealTime() * toNs;
        auto counter = [&](const char* key) {
            auto c = run.counters.find(key);
            return c == run.counters.end() ? 0.0 : static_cast<double>(c->second);
        };
        f.perSecond = counter("items_per_second");
        f.bound = counter("bound");
        f.n = static_cast<long long>(counter("n"));
        f.ratio = counter("ratio");
        f.goal = counter("goal");
        f.median = median;
        figures_[name] = f;
    }
}

int VerdictReporter::PrintVerdicts(std::ostream& out) const {
    int missed = 0;
    char line[256];
    out << "\nRatios to the baselines of this run (lower is better)\n";
    std::snprintf(line, sizeof line, "  %-38s %12s %12s %7s %6s  %s\n", "figure", "measured",
                  "baseline", "ratio", "goal", "verdict");
    out << line;
    for (const Pair& p : kPairs) {
        auto s = figures_.find(p.subject), b = figures_.find(p.baseline);
        if (s == figures_.end() || b == figures_.end()) continue;  // filtered out
        double ratio;
        std::string measured, baseline;
        if (p.measure != Measure::kThroughput) {
            const bool real = p.measure == Measure::kRealTime;
            const double sub = real ? s->second.realNs : s->second.ns;
            const double base = real ? b->second.realNs : b->second.ns;
            ratio = sub / base;
            const bool rate = p.measure == Measure::kCpuRate;
            measured = rate ? Rate(1e9 / sub) : Time(sub);
            baseline = rate ? Rate(1e9 / base) : Time(base);
        } else {
            ratio = b->second.perSecond / s->second.perSecond;
            measured = Rate(s->second.perSecond);
            baseline = Rate(b->second.perSecond);
        }
        std::string goal = "-", verdict = "(no goal)";
        if (p.goal > 0) {
            char g[16];
            std::snprintf(g, sizeof g, "%.2f", p.goal);
            goal = g;
            verdict = ratio <= p.goal ? "met" : "MISSED";
            if (ratio > p.goal) ++missed;
        }
        std::snprintf(line, sizeof line, "  %-38s %12s %12s %7.2f %6s  %s\n", p.label,
                      measured.c_str(), baseline.c_str(), ratio, goal.c_str(), verdict.c_str());
        out << line;
    }

    // Figures that are a ratio of their own (a peak memory over a file's
    // size), with their goal.
    for (const std::string& name : order_) {
        const Figure& f = figures_.at(name);
        if (f.goal <= 0) continue;
        const bool met = f.ratio <= f.goal;
        if (!met) ++missed;
        std::snprintf(line, sizeof line, "  %-38s %12s %12s %7.2f %6.2f  %s\n", name.c_str(), "-",
                      "-", f.ratio, f.goal, met ? "met" : "MISSED");
        out << line;
    }

    // Scale curves. The bare load of the same files is the baseline at each
    // size; what the configuration adds to it (time minus load) must grow no
    // faster than keys read x bytes of the files read.
    std::map<std::string, std::map<long long, const Figure*>> curves;
    std::vector<std::string> curveOrder;
    for (const std::string& name : order_) {
        if (name.rfind("scale/", 0) != 0) continue;
        std::string family = Family(name);
        if (!curves.count(family)) curveOrder.push_back(family);
        curves[family][figures_.at(name).n] = &figures_.at(name);
    }
    for (const std::string& family : curveOrder) {
        auto loads = curves.find(family + "_load");
        if (loads == curves.end()) continue;  // a baseline family itself
        out << "\n"
            << family << ": start-up time by size N, against the bare load of the same files\n";
        std::snprintf(line, sizeof line, "  %6s %11s %11s %7s %11s %8s %8s  %s\n", "N", "time",
                      "load", "ratio", "added", "added x", "bound x", "verdict");
        out << line;
        const Figure* first = nullptr;
        double firstAdded = 0;
        for (const auto& [n, r] : curves[family]) {
            auto load = loads->second.find(n);
            if (load == loads->second.end()) continue;
            const double added = r->ns - load->second->ns;
            if (first == nullptr) {
                first = r;
                firstAdded = added;
            }
            const double grow = firstAdded > 0 ? added / firstAdded : 0;
            const double bound = first->bound > 0 ? r->bound / first->bound : 0;
            // A share at or below zero means the load's noise swamped it. The
            // largest size decides: there a faster growth shows most and the
            // noise of a difference of two timings counts least.
            const bool largest = n == curves[family].rbegin()->first;
            const char* verdict = "within";
            if (firstAdded <= 0 || added <= 0) {
                verdict = "too noisy to tell";
            } else if (r != first && grow > bound * kScaleSlack) {
                verdict = largest ? "WORSE THAN LINEAR" : "above (judged at the largest N)";
                if (largest) ++missed;
            }
            std::snprintf(line, sizeof line, "  %6lld %11s %11s %7.2f %11s %8.2f %8.2f  %s\n", n,
                          Time(r->ns).c_str(), Time(load->second->ns).c_str(),
                          r->ns / load->second->ns, Time(added).c_str(), grow, bound, verdict);
            out << line;
        }
    }
    out << "\n"
        << (missed == 0 ? "All goals met." : std::to_string(missed) + " goal(s) missed.") << "\n";
    return missed;
}

}  // namespace bench
