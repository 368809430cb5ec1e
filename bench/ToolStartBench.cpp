// The tool's own start: `systeminfo --version` against `cat` of a small
// file, each a process started and waited for. The tool loads no library
// that only serve uses (systeminfo-serve has those).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Verdicts.h"

extern char** environ;

namespace {

// Runs argv with stdout on /dev/null; false when it does not start or exit 0.
bool RunQuietly(std::vector<std::string> argv) {
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Run(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state)
        if (!RunQuietly(argv)) {
            state.SkipWithError(("cannot run " + argv[0]).c_str());
            break;
        }
}

void CatSmallFile(benchmark::State& state) {
    Run(state, {"cat", SYSTEMINFO_EXAMPLE_BOARD_DIR "/config/sys.ini"});
}

void ToolVersion(benchmark::State& state) { Run(state, {SYSTEMINFO_TOOL, "--version"}); }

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
