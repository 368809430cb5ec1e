/*
 * Runs a program as a child process with posix_spawn and turns its end into a number: the exit
 * status, or -1 for a failed start or a death by signal. A plain run goes straight to the program,
 * while a run that wants the peak memory goes through a helper whose stdout comes back over a
 * pipe. The benchmark loop at the end repeats plain runs and stops at the first unexpected status.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace bench {
namespace {

// A program run by the small helper that reports its peak: its exit status
// and peak, or -1 when it could not start or did not exit.
int SpawnMeasured(const std::vector<char*>& args, long* peakBytes) {
    int out[2];
    // Close-on-exec keeps both original pipe ends out of the child; the copy that dup2 puts on its
    // stdout stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<char*> helped = {const_cast<char*>(SYSTEMINFO_BENCH_PEAK_RSS)};
    helped.insert(helped.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawn(&pid, helped[0], &actions, nullptr, helped.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the read loop, which would otherwise never see end of
    // file.
    close(out[1]);
    std::string said;
    char buf[64];
    for (ssize_t n; started == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    close(out[0]);
    if (started != 0) return -1;
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    // The helper prints the peak only of a program that ran and exited.
    char* end = nullptr;
    const long peak = std::strtol(said.c_str(), &end, 10);
    // Only a number directly followed by a newline counts: "4096\n" gives 4096, while empty or
    // other output gives -1.
    if (said.empty() || end == said.c_str() || *end != '\n') return -1;
    *peakBytes = peak;
    return WEXITSTATUS(status);
}

}  // namespace

int Spawn(const std::vector<std::string>& argv, long* peakBytes) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The pointers borrow from argv's strings, and SpawnMeasured copies this closing null along
    // with them.
    args.push_back(nullptr);
    if (peakBytes != nullptr) return SpawnMeasured(args, peakBytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void SpawnEach(benchmark::State& state, const std::vector<std::string>& argv, int status) {
    if (argv.empty() || argv[0].empty()) {
        state.SkipWithError("program not built");
        return;
    }
    for (auto _ : state)
        if (Spawn(argv) != status) {
            state.SkipWithError(("unexpected exit status of " + argv[0]).c_str());
            break;
        }
}

}  // namespace bench
