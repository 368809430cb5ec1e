// The host tool as a whole process against a plain program doing the same
// reading: get of the last of 100,000 keys against a C program that finds
// it with inih, run of the example board against cat of its INI files.
// Wall-clock time of the child from spawn to exit. One function per figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "BenchKeys.h"
#include "Spawn.h"
#include "Verdicts.h"

namespace {

constexpr long kKeys = 100000;

std::string KeysFile(const testsupport::BoardTree& board) {
    return board.Write("/config/keys.ini", bench::KeysFile(kKeys));
}

void GetLastKey(benchmark::State& state) {
    testsupport::BoardTree board;
    KeysFile(board);
    bench::SpawnEach(state, {SYSTEMINFO_TOOL, "get", "--root", board.Root(), "/config/keys.ini",
                             bench::LastKey(kKeys)});
}

void InihGetLastKey(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::string key = bench::LastKey(kKeys);
    const size_t colon = key.find(':');
    bench::SpawnEach(state, {SYSTEMINFO_BENCH_INIH_GET, KeysFile(board), key.substr(0, colon),
                             key.substr(colon + 1)});
}

void RunExample(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    bench::SpawnEach(state, {SYSTEMINFO_TOOL, "run", "--root", board->Root()});
}

void CatExampleIni(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    std::vector<std::string> argv = {"/bin/cat"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(board->Root()))
        if (e.is_regular_file() && e.path().extension() == ".ini") argv.push_back(e.path());
    bench::SpawnEach(state, argv);
}

const bool kRows = bench::AddRows({
    {30, "tool: get of the last of 100,000 keys / inih C program", "tool/get_last_key/real_time",
     "tool/inih_get_last_key/real_time", 1.2, bench::Measure::kRealTime},
    {31, "tool: run --root examples/board / cat of its INI files", "tool/run_example/real_time",
     "tool/cat_example_ini/real_time", 4, bench::Measure::kRealTime},
});

}  // namespace

BENCHMARK(GetLastKey)->Name("tool/get_last_key")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(InihGetLastKey)
    ->Name("tool/inih_get_last_key")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RunExample)->Name("tool/run_example")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CatExampleIni)
    ->Name("tool/cat_example_ini")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
