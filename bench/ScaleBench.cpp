// Scale: the start-up time as the files grow, a panel INI with extra keys
// (not read) and a PC mode file with more modes (all read). Each run also
// counts the keys read and the bytes of the files read, whose product bounds
// the growth: every lookup may scan the dictionary it asks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchBoard.h"

namespace {

const char kPanelIni[] = "/config/panel/PNL_KR55_1920x1080.ini";
const char kPcModeIni[] = "/config/pcmode/PcModeTimingTable.ini";

std::string ExtraKeys(long n) {
    std::string text = "\n[BenchExtra]\n";
    for (long i = 0; i < n; ++i)
        text += "ExtraKey" + std::to_string(i) + " = " + std::to_string(i * 3) + "\n";
    return text;
}

void Measure(benchmark::State& state, testsupport::BoardTree& board) {
    const bench::StartUpReads reads = bench::WatchStartUp(board);
    for (auto _ : state) bench::StartUp();
    state.counters["n"] = static_cast<double>(state.range(0));
    state.counters["lookups"] = static_cast<double>(reads.lookups);
    state.counters["bytes"] = static_cast<double>(reads.bytes);
    state.counters["bound"] = static_cast<double>(reads.lookups) * static_cast<double>(reads.bytes);
}

// The same files loaded and freed with the bare INI library.
void MeasureLoad(benchmark::State& state, testsupport::BoardTree& board) {
    std::vector<std::string> paths;
    for (const std::string& f : bench::WatchStartUp(board).files) paths.push_back(board.Path(f));
    for (auto _ : state) bench::LoadWithLibrary(paths);
    state.counters["n"] = static_cast<double>(state.range(0));
}

template <bool kLoadOnly>
void PanelExtraKeys(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    bench::ShortGammaTables(*board, 3);  // the baseline must load the whole file
    board->Write(kPanelIni, board->Read(kPanelIni) + ExtraKeys(state.range(0)));
    kLoadOnly ? MeasureLoad(state, *board) : Measure(state, *board);
}

template <bool kLoadOnly>
void PcModeCount(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    board->Write(kPcModeIni, bench::PcModes(state.range(0)));
    kLoadOnly ? MeasureLoad(state, *board) : Measure(state, *board);
}

void PanelSizes(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 300, 1000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

void PcModeSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1, 8, 32, 64, 128}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_TEMPLATE(PanelExtraKeys, false)->Name("scale/panel_extra_keys")->Apply(PanelSizes);
BENCHMARK_TEMPLATE(PanelExtraKeys, true)->Name("scale/panel_extra_keys_load")->Apply(PanelSizes);
BENCHMARK_TEMPLATE(PcModeCount, false)->Name("scale/pc_modes")->Apply(PcModeSizes);
BENCHMARK_TEMPLATE(PcModeCount, true)->Name("scale/pc_modes_load")->Apply(PcModeSizes);
