#include "Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace bench {
namespace {

// fork and exec, for a peak of the child's own: a child made by
// posix_spawn shares this process's memory until it execs, and the kernel
// keeps the larger peak across exec. A forked child starts from this
// process's present size instead (RssFloor()).
pid_t ForkExec(char** args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execve(args[0], args, environ);
        _exit(127);
    }
    return pid;
}

}  // namespace

int Spawn(const std::vector<std::string>& argv, long* peakBytes) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (peakBytes != nullptr) {
        pid = ForkExec(args.data());
        if (pid < 0) return -1;
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return -1;
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
    if (peakBytes != nullptr) *peakBytes = usage.ru_maxrss * 1024;  // kB on Linux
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

long RssFloor() {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb * 1024;
}

}  // namespace bench
