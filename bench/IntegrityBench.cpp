// Integrity: checking and refreshing the checksum trailer of 64 KiB and
// 4 MiB files, against reading the same file into a buffer, opened through
// the board root as the check opens it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "BoardRoot.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "Verdicts.h"

namespace {

// INI text of about `size` bytes: the byte values of real files, so the
// checksum resets as often as it does on a set.
std::string IniText(size_t size) {
    std::string text;
    char line[96];
    for (int i = 0; text.size() < size; ++i) {
        // A section line before every 40th parameter: parameter 80 opens Section0002.
        if (i % 40 == 0) {
            std::snprintf(line, sizeof line, "\n[Section%04d]\n", i / 40);
            text += line;
        }
        // Parameter 13, for example, gets the value 102947 % 100000 = 2947 and the hex note 193. A
        // line takes at least 50 bytes, so 4 MiB needs fewer than 90,000 of them and i * 7919
        // stays within int.
        std::snprintf(line, sizeof line, "Parameter_%05d              = %d ; tuning value %x\n", i,
                      (i * 7919) % 100000, i * 31);
        text += line;
    }
    // The loop overshoots by part of a line; cutting back gives the exact size, though the last
    // line may end in the middle.
    text.resize(size);
    return text;
}

// A temporary board with one file of generated text that has been given its checksum trailer. The
// board member keeps the directory in place while the benchmark runs, so this object has to
// outlive the timed loop.
struct SignedFile {
    std::unique_ptr<testsupport::BoardTree> board = std::make_unique<testsupport::BoardTree>();
    std::string boardPath = "/config/bench.ini";
    std::string realPath;
    size_t size = 0;

    explicit SignedFile(size_t bytes) {
        bench::QuietSdk();
        realPath = board->Write(boardPath, IniText(bytes));
        SystemInfo si;
        // The update writes the trailer and the check confirms it. A failure is only printed here.
        if (si.iniparser_UpdateCS(boardPath.c_str()) != 1 ||
            si.iniparser_CheckCS(boardPath.c_str()) != 1)
            std::fprintf(stderr, "bench: could not sign %s\n", realPath.c_str());
        // The trailer adds 12 bytes to the text.
        size = bytes + 12;
    }
};

void ReadBaseline(benchmark::State& state, size_t bytes) {
    SignedFile file(bytes);
    // Allocated once before the loop, so the baseline pays for opening and reading but not for
    // memory.
    std::vector<char> buffer(file.size);
    for (auto _ : state) {
        int fd = files::OpenBoardFile(file.boardPath.c_str(), O_RDONLY | O_NONBLOCK, nullptr);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) state.SkipWithError("cannot open");
        size_t got = 0;
        ssize_t n;
        // Once the buffer is full, read is asked for 0 bytes, returns 0 and ends the loop, as the
        // end of the file would.
        while ((n = read(fd, buffer.data() + got, buffer.size() - got)) > 0)
            got += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
        if (got != file.size) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void CheckCS(benchmark::State& state, size_t bytes) {
    SignedFile file(bytes);
    // One object serves all passes, so its construction is not timed.
    SystemInfo si;
    for (auto _ : state) {
        if (si.iniparser_CheckCS(file.boardPath.c_str()) != 1) state.SkipWithError("check failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void UpdateCS(benchmark::State& state, size_t bytes) {
    SignedFile file(bytes);
    SystemInfo si;
    // The file already has its trailer when the loop starts, so what is timed is a refresh, not a
    // first signing. The table compares this on wall-clock time, which also counts waiting that
    // uses no CPU.
    for (auto _ : state) {
        if (si.iniparser_UpdateCS(file.boardPath.c_str()) != 1)
            state.SkipWithError("refresh failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

// The checksum rule alone over text in memory: what the check adds to the
// read.
void SumInMemory(benchmark::State& state, size_t bytes) {
    // This text has no trailer, so the byte count is 12 below that of the file benchmarks.
    const std::string text = IniText(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(trailer::Checksum(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The 12 bytes taken off come back with the trailer: 65,524 bytes of text make a file of exactly
// 65,536.
const struct {
    const char* name;
    size_t bytes;
} kSizes[] = {{"64KiB", 64 * 1024 - 12}, {"4MiB", 4 * 1024 * 1024 - 12}};

// The names here must equal the ones put together in kRegistered from a prefix and a name in
// kSizes, such as "integrity/CheckCS/" and "64KiB"; a change to one side needs the same change on
// the other. The in-memory sum is registered without a row.
const bool kRows = bench::AddRows({
    {60, "CheckCS 64 KiB / read through the board root", "integrity/CheckCS/64KiB",
     "integrity/read/64KiB", 2.0, bench::Measure::kCpuTime},
    {61, "CheckCS 4 MiB / read through the board root", "integrity/CheckCS/4MiB",
     "integrity/read/4MiB", 2.0, bench::Measure::kCpuTime},
    {62, "UpdateCS 64 KiB / read (wall clock)", "integrity/UpdateCS/64KiB", "integrity/read/64KiB",
     0, bench::Measure::kRealTime},
    {63, "UpdateCS 4 MiB / read (wall clock)", "integrity/UpdateCS/4MiB", "integrity/read/4MiB", 0,
     bench::Measure::kRealTime},
});

// Registered at start-up, one of each per file size.
const bool kRegistered = [] {
    for (const auto& s : kSizes) {
        // The lambdas run later, from main, so they capture this number by value and not the
        // loop's locals.
        const size_t bytes = s.bytes;
        std::string size = s.name;
        benchmark::RegisterBenchmark(("integrity/read/" + size).c_str(), [bytes](
                                                                             benchmark::State& st) {
            ReadBaseline(st, bytes);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("integrity/CheckCS/" + size).c_str(),
                                     [bytes](benchmark::State& st) { CheckCS(st, bytes); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("integrity/sum_in_memory/" + size).c_str(),
                                     [bytes](benchmark::State& st) { SumInMemory(st, bytes); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("integrity/UpdateCS/" + size).c_str(),
                                     [bytes](benchmark::State& st) { UpdateCS(st, bytes); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
