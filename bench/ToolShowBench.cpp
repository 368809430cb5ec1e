// The peak memory of `systeminfo show --json` over a large file. The
// document is written entry by entry, so its peak is that of the text
// listing of the same file, which holds nothing but the reader's
// dictionary; a document built as one tree first held about 35 times the
// file. Also reported: the peak over the file's size.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchKeys.h"
#include "BoardTree.h"
#include "Spawn.h"
#include "Verdicts.h"

namespace {

constexpr long kKeys = 300000;  // about 7.5 MB

struct Peaks {
    long json = -1, text = -1, fileBytes = 0;
};

Peaks Measure(benchmark::State& state) {
    testsupport::BoardTree board;
    Peaks p;
    {
        std::string text = bench::KeysFile(kKeys);
        p.fileBytes = static_cast<long>(text.size());
        board.Write("/config/keys.ini", text);
    }
    const std::vector<std::string> json = {SYSTEMINFO_TOOL, "show",       "--json",
                                           "--root",        board.Root(), "/config/keys.ini"};
    const std::vector<std::string> text = {SYSTEMINFO_TOOL, "show", "--root", board.Root(),
                                           "/config/keys.ini"};
    for (auto _ : state) {
        if (bench::Spawn(json, &p.json) != 0 || bench::Spawn(text, &p.text) != 0) {
            state.SkipWithError("show failed");
            return p;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(p.fileBytes);
    state.counters["json_peak_bytes"] = static_cast<double>(p.json);
    state.counters["text_peak_bytes"] = static_cast<double>(p.text);
    return p;
}

void JsonOverText(benchmark::State& state) {
    const Peaks p = Measure(state);
    state.counters["ratio"] = static_cast<double>(p.json) / static_cast<double>(p.text);
}

void JsonOverFile(benchmark::State& state) {
    const Peaks p = Measure(state);
    state.counters["ratio"] = static_cast<double>(p.json) / static_cast<double>(p.fileBytes);
}

const bool kRows = bench::AddRows({
    {32, "tool: show --json peak memory / show (text) peak, 300,000 keys",
     "tool/show_json_peak_over_text/iterations:1", nullptr, 1.25, bench::Measure::kRealTime},
    {33, "tool: show --json peak memory / file size, 300,000 keys",
     "tool/show_json_peak_over_file/iterations:1", nullptr, 0, bench::Measure::kRealTime},
});

}  // namespace

BENCHMARK(JsonOverText)
    ->Name("tool/show_json_peak_over_text")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(JsonOverFile)
    ->Name("tool/show_json_peak_over_file")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
