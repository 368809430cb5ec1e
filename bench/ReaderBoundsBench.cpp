// The INI reader's bounds on any input: its time against the floor of
// reading the file at all (open, read, a memchr line count), crafted keys
// that share the INI library's hash buckets against ordinary keys of the
// same size, and the peak memory of a load against the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "IniHash.h"
#include "IniReader.h"
#include "IniparserCompat.h"
#include "Verdicts.h"

namespace {

// n lines "benchkeyXXXXXX = v ; n" (27 to 29 bytes) under one section; the
// six characters after "benchkey" are given by suffix.
template <typename Suffix>
std::string KeyFile(long n, Suffix suffix) {
    std::string text = "[bench]\n";
    text.reserve(static_cast<size_t>(n) * 30 + 16);
    for (long i = 0; i < n; ++i)
        text += "benchkey" + suffix(i) + " = " + std::to_string(i % 997) + " ; n\n";
    return text;
}

std::string Ordinary(long n) {
    return KeyFile(n, [](long i) { return std::to_string(100000 + i); });
}

// Keys whose INI library hash ("bench:benchkeyXXXXXX") falls, in its low 18
// bits (the slot index of 2^18 places that 100,000 lines called for), into
// the 1,024 buckets 0 to 1023: what an index on that unseeded hash suffers.
std::string Crafted(long n) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> found;
    unsigned prefix = 0;
    for (char c : std::string("bench:benchkey")) prefix = ini::Mix(prefix, c);
    char s[7] = {};
    for (int a = 0; a < 36 && static_cast<long>(found.size()) < n; ++a) {
        const unsigned ha = ini::Mix(prefix, kAlphabet[a]);
        for (int b = 0; b < 36 && static_cast<long>(found.size()) < n; ++b) {
            const unsigned hb = ini::Mix(ha, kAlphabet[b]);
            for (int c = 0; c < 36 && static_cast<long>(found.size()) < n; ++c) {
                const unsigned hc = ini::Mix(hb, kAlphabet[c]);
                for (int d = 0; d < 36; ++d) {
                    const unsigned hd = ini::Mix(hc, kAlphabet[d]);
                    for (int e = 0; e < 36; ++e) {
                        const unsigned he = ini::Mix(hd, kAlphabet[e]);
                        for (int f = 0; f < 36; ++f) {
                            if ((ini::Finish(ini::Mix(he, kAlphabet[f])) & 0x3FFFF) >= 1024)
                                continue;
                            s[0] = kAlphabet[a], s[1] = kAlphabet[b], s[2] = kAlphabet[c];
                            s[3] = kAlphabet[d], s[4] = kAlphabet[e], s[5] = kAlphabet[f];
                            found.emplace_back(s);
                        }
                    }
                }
            }
        }
    }
    found.resize(static_cast<size_t>(n));
    return KeyFile(n, [&](long i) { return found[static_cast<size_t>(i)]; });
}

// A load and free; false when the file does not load.
bool Load(const std::string& path) {
    ini::Reading r = ini::ReadFile(path, false, nullptr);
    benchmark::DoNotOptimize(r.dict);
    iniparser_freedict(r.dict);
    return r.dict != nullptr;
}

// What no reader can do without: open the file, read it whole, count its
// lines with memchr.
void Floor(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::string path = board.Write("/config/keys.ini", Ordinary(state.range(0)));
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) std::abort();
        // Fresh memory, as a load of the file has to take.
        const size_t size = static_cast<size_t>(st.st_size);
        std::unique_ptr<char[]> buf(new char[size]);
        size_t have = 0;
        for (ssize_t got; have < size && (got = read(fd, &buf[have], size - have)) > 0;)
            have += static_cast<size_t>(got);
        close(fd);
        size_t lines = 0;
        for (const char *p = buf.get(), *end = p + have;
             (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}

template <std::string (*kText)(long)>
void Keys(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::string path = board.Write("/config/keys.ini", kText(state.range(0)));
    for (auto _ : state)
        if (!Load(path)) std::abort();  // a file that does not load measures nothing
    state.counters["n"] = static_cast<double>(state.range(0));
}

// The growth of the peak resident size while one load runs, in a child
// process so that nothing this process freed before is reused unseen.
long PeakGrowth(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        auto hwm = [] {
            long kb = -1;
            if (FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f) != nullptr)
                    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
                std::fclose(f);
            }
            return kb * 1024;
        };
        // "5" resets the peak to the present size (Linux 4.0 and later).
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0) close(clear);
        const long before = hwm();
        Load(path);
        long growth = reset && before >= 0 ? hwm() - before : -1;
        if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return growth;
}

// Files whose load the old per-line reservation and per-key section copies
// blew up: 60 MiB of blank lines; one section name of 1 MB with 400 keys.
std::string Blank(long) { return std::string(60l << 20, '\n'); }
std::string LongSection(long) {
    std::string text = "[" + std::string(1000000, 's') + "]\n";
    for (int i = 0; i < 400; ++i)
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return text;
}

template <std::string (*kText)(long)>
void Peak(benchmark::State& state) {
    testsupport::BoardTree board;
    const std::string text = kText(0);
    const std::string path = board.Write("/config/peak.ini", text);
    long growth = 0;
    for (auto _ : state) growth = PeakGrowth(path);
    if (growth < 0) {
        state.SkipWithError("the peak resident size cannot be read here");
        return;
    }
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["peak_bytes"] = static_cast<double>(growth);
    // The ratio the verdict table judges (goal 3): the peak over the file's
    // size, with 1 MiB of room for the allocator's own.
    state.counters["ratio"] = static_cast<double>(growth - (1l << 20)) / text.size();
}

const bool kRows = bench::AddRows({
    {20, "reader 10,000 keys / floor (open, read, memchr lines)", "reader/ordinary_keys/10000",
     "reader/floor/10000", 8, bench::Measure::kCpuTime},
    {21, "reader 100,000 keys / floor", "reader/ordinary_keys/100000", "reader/floor/100000", 8,
     bench::Measure::kCpuTime},
    {21.5, "reader crafted keys / ordinary, 100k", "reader/crafted_keys/100000",
     "reader/ordinary_keys/100000", 2, bench::Measure::kCpuTime},
    {25, "reader peak memory / file size: 60 MiB of blank lines",
     "reader/peak/60MiB_blank_lines/iterations:1", nullptr, 3, bench::Measure::kRealTime},
    {26, "reader peak memory / file size: 1 MB section name, 400 keys",
     "reader/peak/1MB_section_400_keys/iterations:1", nullptr, 3, bench::Measure::kRealTime},
});

}  // namespace

BENCHMARK(Floor)->Name("reader/floor")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Keys, Ordinary)
    ->Name("reader/ordinary_keys")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Keys, Crafted)
    ->Name("reader/crafted_keys")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Peak, Blank)
    ->Name("reader/peak/60MiB_blank_lines")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Peak, LongSection)
    ->Name("reader/peak/1MB_section_400_keys")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
