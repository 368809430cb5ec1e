// Start-up on the example board, with and without the start-up check, and on
// a large board, against loading and freeing the same INI files with the
// bare INI library (from a copy whose gamma lines fit that library).
#include <benchmark/benchmark.h>

#include "BenchBoard.h"
#include "SystemInfo.h"
#include "Verdicts.h"

namespace {

// A template argument below, so that one function body serves as a separate figure for each board.
enum class Board { kExample, kLarge };

// The caller owns the copy and keeps it in a local for the whole run; making and deleting it stay
// outside the timed loop.
std::unique_ptr<testsupport::BoardTree> Make(Board b) {
    return b == Board::kLarge ? bench::LargeBoardCopy() : bench::ExampleBoardCopy();
}

template <Board kBoard>
void Baseline(benchmark::State& state) {
    auto board = Make(kBoard);
    const bench::BareLoad bare(*board, state);
    for (auto _ : state) bare.Run();
}

template <Board kBoard>
void SetSystemInfo(benchmark::State& state) {
    auto board = Make(kBoard);
    // The reads are counted in one start-up ahead of the loop, so the counters describe a single
    // start-up and the counting adds nothing to the timed rounds.
    const bench::StartUpReads reads = bench::WatchStartUp(*board);
    for (auto _ : state) bench::StartUp(&state);
    state.counters["lookups"] = static_cast<double>(reads.lookups);
    state.counters["bytes"] = static_cast<double>(reads.bytes);
}

void WithCheck(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    for (auto _ : state) bench::StartUpWithCheck(&state);
}

// The parts of the start-up with its check, each alone.
void LoadIniFile(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    // One object serves all rounds, so each round after the first loads into an object that has
    // loaded before.
    SystemInfo si;
    for (auto _ : state) si.LoadIniFile();
}

void CheckIniCS(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    SystemInfo si;
    // Loaded once before the loop, so the figure holds the check alone.
    si.LoadIniFile();
    for (auto _ : state) si.CheckIniCS();
}

const bool kRows = bench::AddRows({
    {10, "start-up: SetSystemInfo / bare load", "startup/SetSystemInfo", "startup/bare_load", 0.88,
     bench::Measure::kCpuTime},
    {11, "start-up with CheckIniCS / bare load", "startup/with_check", "startup/bare_load", 0.8,
     bench::Measure::kCpuTime},
    {11.1, "  of which LoadIniFile / bare load", "startup/LoadIniFile", "startup/bare_load", 0,
     bench::Measure::kCpuTime},
    {11.2, "  of which CheckIniCS / bare load", "startup/CheckIniCS", "startup/bare_load", 0,
     bench::Measure::kCpuTime},
    {12, "large board, gamma parsed: SetSystemInfo / bare load",
     "startup/large_board/SetSystemInfo", "startup/large_board/bare_load", 0.5,
     bench::Measure::kCpuTime},
});

}  // namespace

// This figure is the baseline of four rows above, so renaming it means changing them all.
BENCHMARK_TEMPLATE(Baseline, Board::kExample)
    ->Name("startup/bare_load")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(SetSystemInfo, Board::kExample)
    ->Name("startup/SetSystemInfo")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WithCheck)->Name("startup/with_check")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadIniFile)->Name("startup/LoadIniFile")->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckIniCS)->Name("startup/CheckIniCS")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Baseline, Board::kLarge)
    ->Name("startup/large_board/bare_load")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(SetSystemInfo, Board::kLarge)
    ->Name("startup/large_board/SetSystemInfo")
    ->Unit(benchmark::kMicrosecond);
