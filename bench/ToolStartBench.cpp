// The tool's own start: `systeminfo --version` against `cat` of a small
// file, each a process started and waited for. The tool loads no library
// that only serve uses (systeminfo-serve has those), and against the
// substitutes only the C library.
#include <benchmark/benchmark.h>

#include "Spawn.h"
#include "Verdicts.h"

namespace {

void CatSmallFile(benchmark::State& state) {
    bench::SpawnEach(state, {"/bin/cat", SYSTEMINFO_EXAMPLE_BOARD_DIR "/config/sys.ini"});
}

void ToolVersion(benchmark::State& state) {
    bench::SpawnEach(state, {SYSTEMINFO_TOOL, "--version"});
}

const bool kRows = bench::AddRows({
    {32, "systeminfo --version / cat of a small file", "tool/version/real_time",
     "tool/baseline_cat_small_file/real_time", 1.5, bench::Measure::kRealTime},
});

}  // namespace

BENCHMARK(CatSmallFile)
    ->Name("tool/baseline_cat_small_file")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolVersion)->Name("tool/version")->UseRealTime()->Unit(benchmark::kMicrosecond);
