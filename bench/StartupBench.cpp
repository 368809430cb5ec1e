// Start-up: SetSystemInfo on the example board, and on a large one, against
// loading and freeing the same INI files with the bare INI library.
#include <benchmark/benchmark.h>

#include "BenchBoard.h"

namespace {

template <bool kLarge>
void StartupBaseline(benchmark::State& state) {
    auto board = kLarge ? bench::LargeBoardCopy() : bench::ExampleBoardCopy();
    std::vector<std::string> paths;
    for (const std::string& f : bench::WatchStartUp(*board).files) paths.push_back(board->Path(f));
    for (auto _ : state) bench::LoadWithLibrary(paths);
    state.counters["files"] = static_cast<double>(paths.size());
}

template <bool kLarge>
void StartupSetSystemInfo(benchmark::State& state) {
    auto board = kLarge ? bench::LargeBoardCopy() : bench::ExampleBoardCopy();
    const bench::StartUpReads reads = bench::WatchStartUp(*board);
    for (auto _ : state) bench::StartUp();
    state.counters["lookups"] = static_cast<double>(reads.lookups);
    state.counters["bytes"] = static_cast<double>(reads.bytes);
}

}  // namespace

BENCHMARK_TEMPLATE(StartupBaseline, false)
    ->Name("startup/baseline_load_files")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(StartupSetSystemInfo, false)
    ->Name("startup/SetSystemInfo")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(StartupBaseline, true)
    ->Name("startup/large_board/baseline_load_files")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(StartupSetSystemInfo, true)
    ->Name("startup/large_board/SetSystemInfo")
    ->Unit(benchmark::kMicrosecond);
