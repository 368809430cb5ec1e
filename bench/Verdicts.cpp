#include "Verdicts.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

enum class Measure { kTime, kThroughput };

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
     1.25, Measure::kTime},
    {"CheckCS 64 KiB / read()", "integrity/CheckCS/64KiB", "integrity/read/64KiB", 1.5,
     Measure::kTime},
    {"CheckCS 4 MiB / read()", "integrity/CheckCS/4MiB", "integrity/read/4MiB", 1.5,
     Measure::kTime},
    {"UpdateCS 64 KiB / read()", "integrity/UpdateCS/64KiB", "integrity/read/64KiB", 0,
     Measure::kTime},
    {"UpdateCS 4 MiB / read()", "integrity/UpdateCS/4MiB", "integrity/read/4MiB", 0,
     Measure::kTime},
    {"module int, 1 thread", "module/int/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kThroughput},
    {"module string, 1 thread", "module/string/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kThroughput},
    {"module bytes, 1 thread", "module/bytes/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 1.5, Measure::kThroughput},
    {"module int, default file, 1 thread", "module/int_default/real_time/threads:1",
     "module/bare_getstring/real_time/threads:1", 0, Measure::kThroughput},
    {"module int, 8 threads", "module/int/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {"module string, 8 threads", "module/string/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {"module bytes, 8 threads", "module/bytes/real_time/threads:8",
     "module/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
};

// How much more the scale curves may grow than keys read x file size before
// the step counts as worse than linear (room for timing noise).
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
        f.ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        auto counter = [&](const char* key) {
            auto c = run.counters.find(key);
            return c == run.counters.end() ? 0.0 : static_cast<double>(c->second);
        };
        f.perSecond = counter("items_per_second");
        f.bound = counter("bound");
        f.n = static_cast<long long>(counter("n"));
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
        if (p.measure == Measure::kTime) {
            ratio = s->second.ns / b->second.ns;
            measured = Time(s->second.ns);
            baseline = Time(b->second.ns);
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

    // Scale curves: each size against the smallest, next to the growth of
    // keys read x bytes of the files read.
    std::map<std::string, std::vector<const Figure*>> curves;
    std::vector<std::string> curveOrder;
    for (const std::string& name : order_) {
        if (name.rfind("scale/", 0) != 0) continue;
        std::string family = Family(name);
        if (!curves.count(family)) curveOrder.push_back(family);
        curves[family].push_back(&figures_.at(name));
    }
    for (const std::string& family : curveOrder) {
        std::vector<const Figure*> rows = curves[family];
        std::sort(rows.begin(), rows.end(),
                  [](const Figure* a, const Figure* b) { return a->n < b->n; });
        out << "\n" << family << ": time against the smallest size, and keys read x file bytes\n";
        std::snprintf(line, sizeof line, "  %8s %12s %10s %10s %14s  %s\n", "N", "time", "time x",
                      "bound x", "per N step", "verdict");
        out << line;
        const Figure* first = rows.front();
        const Figure* prev = nullptr;
        for (const Figure* r : rows) {
            double grow = r->ns / first->ns, bound = first->bound > 0 ? r->bound / first->bound : 0;
            std::string step =
                prev != nullptr ? Time((r->ns - prev->ns) / double(r->n - prev->n)) : "-";
            bool ok = grow <= bound * kScaleSlack || r == first;
            if (!ok) ++missed;
            std::snprintf(line, sizeof line, "  %8lld %12s %10.2f %10.2f %14s  %s\n", r->n,
                          Time(r->ns).c_str(), grow, bound, step.c_str(),
                          ok ? "within" : "WORSE THAN LINEAR");
            out << line;
            prev = r;
        }
    }
    out << "\n"
        << (missed == 0 ? "All goals met." : std::to_string(missed) + " goal(s) missed.") << "\n";
    return missed;
}

}  // namespace bench
