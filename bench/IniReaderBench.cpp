// The INI reader against inih parsing the same file of plain keys into a
// hash map (ReaderBoundsBench.cpp times the reader on it), and every INI
// file of the example board against iniparser_load of the same files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchBoard.h"
#include "BenchKeys.h"
#include "IniReader.h"
#include "IniparserCompat.h"
#include "Verdicts.h"

#ifdef SYSTEMINFO_BENCH_INIH
#include <ini.h>
#endif

namespace {

// Lists the INI files under the root by their real paths, whether or not a start-up loads them, in
// whatever order the directory walk gives.
std::vector<std::string> ExampleIniFiles(const testsupport::BoardTree& board) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board.Root()))
        if (e.is_regular_file() && e.path().extension() == ".ini") files.push_back(e.path());
    return files;
}

// The counterpart of LoadWithLibrary for this reader: the free is timed here too, so the two loops
// differ only in the load.
void ReadAll(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        ini::Reading r = ini::ReadFile(p, false, nullptr);
        benchmark::DoNotOptimize(r.dict);
        iniparser_freedict(r.dict);
    }
}

#ifdef SYSTEMINFO_BENCH_INIH
int Store(void* user, const char* section, const char* name, const char* value) {
    auto& map = *static_cast<std::unordered_map<std::string, std::string>*>(user);
    // A repeated key overwrites the earlier value.
    map[std::string(section) + ":" + name] = value;
    // inih takes a nonzero return as success; 0 would be reported as an error on that line.
    return 1;
}

void Inih(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::string path = board.Write("/config/keys.ini", bench::KeysFile(state.range(0)));
    for (auto _ : state) {
        // A new map for each pass, so filling and destroying it are both timed, as building and
        // freeing the dictionary are for the reader.
        std::unordered_map<std::string, std::string> map;
        if (ini_parse(path.c_str(), Store, &map) != 0) state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(map.size());
    }
}
#endif

template <bool kLibrary>
void ExampleFiles(benchmark::State& state) {
    auto board = bench::ExampleBoardCopy();
    const std::vector<std::string> paths = ExampleIniFiles(*board);
    // The flag is a template argument, so the choice between the two loaders is settled at compile
    // time and adds nothing to the timing.
    for (auto _ : state) kLibrary ? bench::LoadWithLibrary(paths) : ReadAll(paths);
    state.counters["files"] = static_cast<double>(paths.size());
}

// Initialised before main for the sake of the AddRows call. The names must match those the
// benchmarks report, where an Arg is appended: "reader/inih" with 10000 becomes
// "reader/inih/10000". The ordinary_keys rows refer to benchmarks registered in
// ReaderBoundsBench.cpp.
const bool kRows = bench::AddRows({
    {22, "reader 10,000 keys / inih into a hash map", "reader/ordinary_keys/10000",
     "reader/inih/10000", 0.37, bench::Measure::kCpuTime},
    {23, "reader 100,000 keys / 10,000 keys (linear: 10)", "reader/ordinary_keys/100000",
     "reader/ordinary_keys/10000", 12, bench::Measure::kCpuTime},
    {24, "reader example files / iniparser_load", "reader/example_board_files",
     "reader/iniparser_load_example_board_files", 0, bench::Measure::kCpuTime},
});

}  // namespace

#ifdef SYSTEMINFO_BENCH_INIH
BENCHMARK(Inih)->Name("reader/inih")->Arg(10000)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK_TEMPLATE(ExampleFiles, false)
    ->Name("reader/example_board_files")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ExampleFiles, true)
    ->Name("reader/iniparser_load_example_board_files")
    ->Unit(benchmark::kMicrosecond);
