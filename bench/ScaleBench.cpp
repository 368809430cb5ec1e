// Scale: the start-up on the example board at 1, 2, 4 and 8 times its size
// (PC modes read, sections nothing reads). Linear growth keeps the 8x board
// under 8 times the 1x one (the fixed part only helps); the goal allows 10.
#include <benchmark/benchmark.h>

#include "BenchBoard.h"
#include "Verdicts.h"

namespace {

void Board(benchmark::State& state) {
    auto board = bench::ScaledBoardCopy(static_cast<int>(state.range(0)));
    const bench::StartUpReads reads = bench::WatchStartUp(*board);
    for (auto _ : state) bench::StartUp(&state);
    state.counters["lookups"] = static_cast<double>(reads.lookups);
    state.counters["bytes"] = static_cast<double>(reads.bytes);
}

const bool kRows = bench::AddRows({
    {13, "scale: start-up on the 8x board / on the 1x board", "scale/board/8", "scale/board/1", 10,
     bench::Measure::kCpuTime},
});

}  // namespace

BENCHMARK(Board)
    ->Name("scale/board")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
