// Runs the benchmarks, then prints every figure as a ratio to its baseline.
// The library logs on stdout, which goes to /dev/null here so that writing
// the log to a terminal is not timed; the tables go to the original stdout.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iniparser/iniparser.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <iostream>

#include "Verdicts.h"

namespace {

// Files that are absent on purpose (a /Customer copy that the example board
// lacks) need no message per start-up.
int Quiet(const char*, ...) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    setenv("SYSTEMINFO_EXAMPLE_BOARD", SYSTEMINFO_EXAMPLE_BOARD_DIR, 0);
    iniparser_set_error_callback(Quiet);

    std::fflush(stdout);
    int tables = dup(STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    if (tables < 0 || devnull < 0 || dup2(devnull, STDOUT_FILENO) < 0) {
        std::perror("bench: redirecting stdout");
        return 2;
    }
    close(devnull);
    __gnu_cxx::stdio_filebuf<char> tablesBuf(tables, std::ios::out);
    std::ostream out(&tablesBuf);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::VerdictReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int missed = reporter.PrintVerdicts(out);
    out.flush();
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
