// The INI reader against the bare INI library's iniparser_load on the same
// files: a large file of plain keys at two sizes (the reader must stay
// linear) and every INI file of the example board.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "IniReader.h"
#include "IniparserCompat.h"

namespace {

// n keys of a panel-like file, 28 bytes a line: 10,000 keys are 283 KB.
std::string Keys(long n) {
    std::string text = "[Bench]\n";
    for (long i = 0; i < n; ++i)
        text +=
            "BenchKey" + std::to_string(100000 + i) + " = " + std::to_string(i % 997) + " ; n\n";
    return text;
}

std::vector<std::string> ExampleIniFiles(const testsupport::BoardTree& board) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board.Root()))
        if (e.is_regular_file() && e.path().extension() == ".ini") files.push_back(e.path());
    return files;
}

void ReadAll(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        ini::Reading r = ini::ReadFile(p, false, nullptr);
        benchmark::DoNotOptimize(r.dict);
        iniparser_freedict(r.dict);
    }
}

template <bool kLibrary>
void LargeFile(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::vector<std::string> paths = {board.Write("/config/large.ini", Keys(state.range(0)))};
    for (auto _ : state) kLibrary ? bench::LoadWithLibrary(paths) : ReadAll(paths);
    state.counters["n"] = static_cast<double>(state.range(0));
}

template <bool kLibrary>
void ExampleFiles(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    const std::vector<std::string> paths = ExampleIniFiles(*board);
    for (auto _ : state) kLibrary ? bench::LoadWithLibrary(paths) : ReadAll(paths);
    state.counters["files"] = static_cast<double>(paths.size());
}

}  // namespace

BENCHMARK_TEMPLATE(LargeFile, false)
    ->Name("reader/keys")
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(LargeFile, true)
    ->Name("reader/iniparser_load_keys")
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ExampleFiles, false)
    ->Name("reader/example_board_files")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ExampleFiles, true)
    ->Name("reader/iniparser_load_example_board_files")
    ->Unit(benchmark::kMicrosecond);
