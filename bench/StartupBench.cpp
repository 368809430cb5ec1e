// Start-up: SetSystemInfo on the example board against loading and freeing
// the same INI files with the bare INI library.
#include <benchmark/benchmark.h>
#include <iniparser/iniparser.h>

#include "BenchBoard.h"

namespace {

void StartupBaseline(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    std::vector<std::string> paths;
    for (const std::string& f : bench::WatchStartUp(*board).files) paths.push_back(board->Path(f));
    for (auto _ : state) {
        for (const std::string& p : paths) {
            dictionary* d = iniparser_load(p.c_str());
            benchmark::DoNotOptimize(d);
            iniparser_freedict(d);
        }
    }
    state.counters["files"] = static_cast<double>(paths.size());
}

void StartupSetSystemInfo(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    const bench::StartUpReads reads = bench::WatchStartUp(*board);
    for (auto _ : state) bench::StartUp();
    state.counters["lookups"] = static_cast<double>(reads.lookups);
    state.counters["bytes"] = static_cast<double>(reads.bytes);
}

}  // namespace

BENCHMARK(StartupBaseline)->Name("startup/baseline_load_files")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartupSetSystemInfo)->Name("startup/SetSystemInfo")->Unit(benchmark::kMicrosecond);
