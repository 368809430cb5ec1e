/*
 * Collects the rounds of every figure as the benchmarks run, then judges them as ratios against
 * goals. Rows are added to one shared table, ReportRuns files times, counters and errors under
 * each figure's name, and PrintVerdicts joins the two by that name, so it belongs after the last
 * run. It also fits a line through figures measured at several sizes, and returns the number of
 * goals missed.
 */
#include "Verdicts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// A static inside the function is built on first use, so rows can be added from the initializers
// of other files' globals, whose order between files is not fixed.
std::vector<Row>& Table() {
    static std::vector<Row> rows;
    return rows;
}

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

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 4, 10 gives 3. No
// values give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

// The result is always true; it exists so that a call can initialize a namespace-scope constant
// and so run before main.
bool AddRows(std::vector<Row> rows) {
    Table().insert(Table().end(), rows.begin(), rows.end());
    return true;
}

void VerdictReporter::ReportRuns(const std::vector<Run>& runs) {
    // The console shows the aggregates of repeated figures, each round of
    // the others; every round is kept here for the verdicts.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        // A failed round shows however many there are: it has no aggregate.
        if (aggregate || run.repetitions <= 1 || run.error_occurred) shown.push_back(run);
        // emplace leaves an existing entry alone, so the first error of a figure is the one
        // reported.
        if (run.error_occurred) errors_.emplace(run.run_name.str(), run.error_message);
        // Aggregates are themselves computed from the rounds, and keeping them would count those
        // rounds twice.
        if (aggregate || run.error_occurred) continue;
        Rounds& r = rounds_[run.run_name.str()];
        // Adjusted times come in the run's own unit. For microseconds the multiplier is 1e6, so
        // the factor is 1000 and 12.5 us is kept as 12500 ns.
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        r.cpuNs.push_back(run.GetAdjustedCPUTime() * toNs);
        r.realNs.push_back(run.GetAdjustedRealTime() * toNs);
        auto counter = [&](const char* name) {
            auto c = run.counters.find(name);
            return c == run.counters.end() ? 0.0 : static_cast<double>(c->second);
        };
        // A missing counter is stored as 0, which keeps these lists as long as the lists of times.
        r.perSecond.push_back(counter("items_per_second"));
        r.ratio.push_back(counter("ratio"));
        // Unlike the lists above, each counter holds just the value of the latest round.
        for (const auto& [name, c] : run.counters) r.counters[name] = static_cast<double>(c);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

int VerdictReporter::PrintVerdicts(std::ostream& out) const {
    int missed = 0;
    char line[320];
    size_t roundsSeen = 0;
    for (const auto& [name, r] : rounds_) roundsSeen = std::max(roundsSeen, r.cpuNs.size());
    out << "\nRatios to the baselines of this run, over " << roundsSeen
        << " interleaved round(s) (lower is better; the median ratio is judged)\n";
    std::snprintf(line, sizeof line, "  %-60s %12s %12s %6s %6s %6s  %s\n", "figure", "median",
                  "baseline", "min", "median", "goal", "verdict");
    out << line;

    std::vector<Row> rows = Table();
    // Stable, so rows of equal rank keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.rank < b.rank; });
    for (const Row& row : rows) {
        // A figure with a failed round has no verdict but this: missed.
        auto error = errors_.find(row.subject);
        if (error == errors_.end() && row.baseline != nullptr) error = errors_.find(row.baseline);
        if (error != errors_.end()) {
            std::snprintf(line, sizeof line, "  %-60s failed: %s\n", row.label,
                          (error->first + ": " + error->second).c_str());
            out << line;
            // A failure counts as a miss only where there was a goal to meet.
            if (row.goal > 0) ++missed;
            continue;
        }
        auto s = rounds_.find(row.subject);
        // Without a baseline b is simply s, so the check below covers both kinds of row.
        auto b = row.baseline != nullptr ? rounds_.find(row.baseline) : s;
        if (s == rounds_.end() || b == rounds_.end()) continue;  // filtered out or skipped
        double ratioMin, ratioMedian;
        std::string measured, baseline;
        if (row.baseline == nullptr) {
            // The benchmark worked out its own ratio and left it in the "ratio" counter; the real
            // time is only shown beside it.
            ratioMedian = Median(s->second.ratio);
            ratioMin = Min(s->second.ratio);
            measured = Time(Median(s->second.realNs));
            baseline = "-";
        } else if (row.measure == Measure::kThroughput) {
            // More lookups per second is better: baseline rate / subject rate.
            const double sub = Median(s->second.perSecond), base = Median(b->second.perSecond);
            // Turned round so that lower is still better: 4M/s against a baseline of 2M/s gives
            // 0.5. The best round of a rate is its highest, hence Max below.
            ratioMedian = base / sub;
            ratioMin = Max(b->second.perSecond) / Max(s->second.perSecond);
            measured = Rate(sub);
            baseline = Rate(base);
        } else {
            const bool real = row.measure == Measure::kRealTime;
            const std::vector<double>& sub = real ? s->second.realNs : s->second.cpuNs;
            const std::vector<double>& base = real ? b->second.realNs : b->second.cpuNs;
            ratioMedian = Median(sub) / Median(base);
            // The fastest round of each side, not the smallest ratio of paired rounds, so it can
            // exceed the median ratio: 4, 6, 8 against 5, 10, 20 gives 4/5 = 0.8 here and 6/10 =
            // 0.6 above.
            ratioMin = Min(sub) / Min(base);
            measured = Time(Median(sub));
            baseline = Time(Median(base));
        }
        std::string goal = "-", verdict = "(no goal)";
        if (row.goal > 0) {
            char g[16];
            std::snprintf(g, sizeof g, "%.2f", row.goal);
            goal = g;
            // A ratio equal to the goal meets it.
            verdict = ratioMedian <= row.goal ? "met" : "MISSED";
            if (ratioMedian > row.goal) ++missed;
        }
        std::snprintf(line, sizeof line, "  %-60s %12s %12s %6.2f %6.2f %6s  %s\n", row.label,
                      measured.c_str(), baseline.c_str(), ratioMin, ratioMedian, goal.c_str(),
                      verdict.c_str());
        out << line;
    }

    // Scale curves ("scale/NAME/K", K the board's size in units): the median
    // time by size with a least-squares line time = fixed + K x per unit,
    // and the exponent of the growth between the smallest and largest size.
    std::map<std::string, std::map<long long, double>> curves;
    for (const auto& [name, r] : rounds_) {
        if (name.rfind("scale/", 0) != 0) continue;
        const size_t slash = name.rfind('/');
        // "scale/board/8" goes to family "scale/board" at K = 8. The numeric key sorts 8 before
        // 16, so the first and last points are the smallest and largest sizes.
        curves[name.substr(0, slash)][std::atoll(name.c_str() + slash + 1)] = Median(r.cpuNs);
    }
    for (const auto& [family, points] : curves) {
        // One size alone would make the divisor of the slope zero.
        if (points.size() < 2) continue;
        double sk = 0, st = 0, skk = 0, skt = 0;
        for (const auto& [k, t] : points) {
            sk += k;
            st += t;
            skk += static_cast<double>(k) * k;
            skt += k * t;
        }
        const double n = static_cast<double>(points.size());
        // Times 30, 50 and 90 at K = 1, 2 and 4 give sums 7, 170, 21 and 490, so the slope is
        // (1470 - 1190) / (63 - 49) = 20 and the fixed part (170 - 140) / 3 = 10.
        const double perUnit = (n * skt - sk * st) / (n * skk - sk * sk);
        const double fixed = (st - perUnit * sk) / n;
        out << "\n" << family << ": median time by board size K, fitted as fixed + K x per unit\n";
        std::snprintf(line, sizeof line, "  %4s %11s %11s %8s\n", "K", "time", "fit", "x 1st");
        out << line;
        const double first = points.begin()->second;
        for (const auto& [k, t] : points) {
            std::snprintf(line, sizeof line, "  %4lld %11s %11s %8.2f\n", k, Time(t).c_str(),
                          Time(fixed + perUnit * k).c_str(), t / first);
            out << line;
        }
        const auto& last = *points.rbegin();
        // A fixed part pulls this below 1 even on a straight line: 30 at K = 1 and 170 at K = 8
        // give log(5.67) / log(8), about 0.83.
        const double exponent = std::log(last.second / first) /
                                std::log(static_cast<double>(last.first) / points.begin()->first);
        std::snprintf(line, sizeof line,
                      "  fixed %s, per unit %s; growth exponent %.2f (1: linear, 2: quadratic)\n",
                      Time(fixed).c_str(), Time(perUnit).c_str(), exponent);
        out << line;
    }
    out << "\n"
        << (missed == 0 ? "All goals met." : std::to_string(missed) + " goal(s) missed.") << "\n";
    return missed;
}

}  // namespace bench
