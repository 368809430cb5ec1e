// Module parameters: int, string and byte-list lookups through the store,
// with its class lock, against the bare INI library's lookup of the same
// keys in the same dictionary: on the example board's own module file (a
// few entries, as on a set) and on one of 2,000 keys, on one thread and on
// eight; and the class lock alone, taken and released uncontended.
#include <benchmark/benchmark.h>
#include <iniparser/iniparser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "BoardTree.h"
#include "IniAccess.h"
#include "PlatformUtil.h"
#include "SystemInfo.h"
#include "Verdicts.h"

namespace {

// At 50 keys a section, the 2,000 keys fill sections s0 to s39.
constexpr int kKeys = 2000;
constexpr int kPerSection = 50;

// Key i of the large module file: "sN:int_i", "sN:text_i" or "sN:bytes_i".
std::string Key(int i) {
    static const char* const kKinds[] = {"int", "text", "bytes"};
    // Key 101, for example, is "s2:bytes_101": 101 / 50 is 2 and 101 % 3 is 2.
    return "s" + std::to_string(i / kPerSection) + ":" + kKinds[i % 3] + "_" + std::to_string(i);
}

std::string LargeModuleFile() {
    std::string text;
    char line[128];
    for (int i = 0; i < kKeys; ++i) {
        if (i % kPerSection == 0) text += "\n[s" + std::to_string(i / kPerSection) + "]\n";
        // The file needs the bare key, since its section stands in the bracket line. Taking it
        // from Key keeps the file and the names looked up later in step.
        std::string key = Key(i).substr(Key(i).find(':') + 1);
        // The kind of value follows i % 3, as in Key. The integers are multiples of 13 from 0 up,
        // so none equals the -1 that Bare takes for a missing key. A byte list has eight items, as
        // many as the buffer in Getter holds; that of key 101 begins 101, 0x2F.
        if (i % 3 == 0)
            std::snprintf(line, sizeof line, "%s = %d\n", key.c_str(), i * 13);
        else if (i % 3 == 1)
            std::snprintf(line, sizeof line, "%s = \"value of parameter %d\"\n", key.c_str(), i);
        else
            std::snprintf(line, sizeof line, "%s = {%d, 0x%02X, 7, 200, 0, 1, 2, 3}\n", key.c_str(),
                          i % 256, (i * 3) % 256);
        text += line;
    }
    return text;
}

// A store loaded once and shared by every thread, with the keys of each
// kind that its module file holds.
struct Store {
    std::unique_ptr<testsupport::BoardTree> board;
    SystemInfo* si = nullptr;
    std::vector<std::string> ints, texts, bytes;

    explicit Store(bool example) {
        if (example) {
            // The example's model INI names its two module files.
            board = bench::ExampleBoardCopy();
            si = new SystemInfo();  // not the singleton, which the start-up runs delete
            si->m_pModelIni = ini::Load("/config/model/Customer_KR55.ini");
            // Keys of the example's module files, listed by hand. The text list repeats the
            // integer and byte-list keys because any value can also be fetched as a string.
            ints = {"power:PowerOnMode", "audio:SpeakerDelayMs", "scan:DvbtLockTimeoutMs"};
            texts = {"power:PowerOnMode", "audio:bAutoVolumeLevel", "audio:SpeakerDelayMs",
                     "audio:EqBands", "scan:DvbtLockTimeoutMs"};
            bytes = {"audio:EqBands"};
        } else {
            board = std::make_unique<testsupport::BoardTree>();
            bench::QuietSdk();
            // A model INI with nothing but the names of the two module files, which is what the
            // lookups need from it.
            board->Write("/config/model.ini",
                         "[module]\nm_pModuleDefaultName = /config/module/Default.ini\n"
                         "m_pModuleName = /config/module/Module.ini\n");
            board->Write("/config/module/Module.ini", LargeModuleFile());
            board->Write("/config/module/Default.ini", "[d0]\nvalue = 0\n");
            // Shares the keys out by the same i % 3 rule as Key: 667 integers, 667 texts and 666
            // byte lists.
            for (int i = 0; i < kKeys; ++i)
                (i % 3 == 0 ? ints : i % 3 == 1 ? texts : bytes).push_back(Key(i));
            si = new SystemInfo();
            si->m_pModelIni = ini::Load("/config/model.ini");
        }
        int v;
        // Asking for one key here brings the module dictionary in before any timing starts, and
        // before Bare takes the m_pModuleIni pointer. The value itself is not used.
        si->GetModuleParameter_int(ints[0].c_str(), &v, 0);  // the one load
    }
    // The destructor body runs before the members are destroyed, so the board tree still exists
    // while the service object goes.
    ~Store() { delete si; }
};

template <bool kExample>
Store& TheStore() {
    // The first thread to arrive builds the store while the others wait, which the language
    // guarantees for a local static. Callers fetch it ahead of their timed loop, so the build is
    // not measured. Each value of kExample has its own store, kept until the program exits.
    static Store store(kExample);
    return store;
}

// Each thread walks the keys from its own starting point.
template <typename Ask>
void Lookups(benchmark::State& state, const std::vector<std::string>& keys, Ask ask) {
    // The step of 97 keeps threads from asking for the same keys in lockstep: with 667 keys,
    // thread 3 starts at 291 and thread 7 at 679 % 667 = 12. The key list must not be empty, as
    // its size is the divisor.
    size_t i = static_cast<size_t>(state.thread_index()) * 97 % keys.size();
    for (auto _ : state) {
        if (!ask(keys[i].c_str())) {
            state.SkipWithError("lookup failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Wrapping by comparison keeps a division out of the timed loop.
        if (++i == keys.size()) i = 0;
    }
    // Counted per thread; the library adds the threads up, so items per second is the total of all
    // of them.
    state.SetItemsProcessed(state.iterations());
}

enum class Kind { kInt, kString, kBytes };

template <bool kExample, Kind kKind>
const std::vector<std::string>& KeysOf(Store& s) {
    return kKind == Kind::kInt ? s.ints : kKind == Kind::kString ? s.texts : s.bytes;
}

// The bare library on the store's own module dictionary.
template <bool kExample, Kind kKind>
void Bare(benchmark::State& state) {
    Store& s = TheStore<kExample>();
    // Read directly and without the class lock, which is the cost that Getter adds. The store's
    // constructor has already loaded it.
    dictionary* d = s.si->m_pModuleIni;
    Lookups(state, KeysOf<kExample, kKind>(s), [&](const char* key) {
        if (kKind == Kind::kInt) {
            // The fallback marks a missing key, so a stored -1 would count as a failed lookup.
            const int v = iniparser_getint(d, key, -1);
            benchmark::DoNotOptimize(v);
            return v != -1;
        }
        // Strings and byte lists share this path: the baseline for a byte list is fetching its
        // text, without turning it into bytes.
        const char* v = iniparser_getstring(d, key, nullptr);
        benchmark::DoNotOptimize(v);
        return v != nullptr;
    });
}

template <bool kExample, Kind kKind>
void Getter(benchmark::State& state) {
    Store& s = TheStore<kExample>();
    Lookups(state, KeysOf<kExample, kKind>(s), [&](const char* key) {
        if (kKind == Kind::kInt) {
            int v = 0;
            // Success is judged by the return code, so the fallback of -5 cannot be mistaken for a
            // found value.
            return s.si->GetModuleParameter_int(key, &v, -5) == E_MODULE_PARAMETER_FOUND;
        }
        if (kKind == Kind::kString) {
            // The longest text in the large file, "value of parameter 1999", has 23 characters and
            // fits.
            char buf[64];
            return s.si->GetModuleParameter_string(key, buf, sizeof buf) ==
                   E_MODULE_PARAMETER_FOUND;
        }
        U8 buf[8];
        return s.si->GetModuleParameter_U8array(key, buf, sizeof buf) == E_MODULE_PARAMETER_FOUND;
    });
}

// Locks and unlocks the mutex on a single thread with no lookup between, which gives the share of
// a Getter call that goes to an uncontended lock.
void Lock(benchmark::State& state) {
    for (auto _ : state) {
        pthread_mutex_lock_tracker(&SystemInfo::m_moduleParameter_mutex, "bench", __LINE__);
        pthread_mutex_unlock_tracker(&SystemInfo::m_moduleParameter_mutex);
    }
    state.SetItemsProcessed(state.iterations());
}

using bench::Measure;
// The names must match what the library reports. It appends "/threads:1" where Threads(1) is set
// explicitly, so the lock benchmark, which does not set it, has no such ending. UseRealTime puts
// "/real_time" before the thread count. The rows for one thread compare CPU time, those for eight
// compare throughput.
const bool kRows = bench::AddRows({
    {50, "module int, example file / bare iniparser_getint", "module/example/int/threads:1",
     "module/example/bare_getint/threads:1", 1.2, Measure::kCpuTime},
    {51, "module string, example file / bare getstring", "module/example/string/threads:1",
     "module/example/bare_getstring/threads:1", 1.2, Measure::kCpuTime},
    {52, "module bytes, example file / bare getstring", "module/example/bytes/threads:1",
     "module/example/bare_getstring_bytes/threads:1", 1.2, Measure::kCpuTime},
    {53, "module class lock, uncontended / bare getint", "module/lock_uncontended",
     "module/example/bare_getint/threads:1", 0, Measure::kCpuTime},
    {54, "module int, 2,000 keys / bare iniparser_getint", "module/large/int/threads:1",
     "module/large/bare_getint/threads:1", 1.2, Measure::kCpuTime},
    {55, "module string, 2,000 keys / bare getstring", "module/large/string/threads:1",
     "module/large/bare_getstring/threads:1", 1.2, Measure::kCpuTime},
    {56, "module bytes, 2,000 keys / bare getstring", "module/large/bytes/threads:1",
     "module/large/bare_getstring_bytes/threads:1", 1.2, Measure::kCpuTime},
    {57, "module int, 2,000 keys, 8 threads", "module/large/int/real_time/threads:8",
     "module/large/bare_getint/real_time/threads:8", 0, Measure::kThroughput},
    {58, "module string, 2,000 keys, 8 threads", "module/large/string/real_time/threads:8",
     "module/large/bare_getstring/real_time/threads:8", 0, Measure::kThroughput},
    {59, "module bytes, 2,000 keys, 8 threads", "module/large/bytes/real_time/threads:8",
     "module/large/bare_getstring_bytes/real_time/threads:8", 0, Measure::kThroughput},
});

}  // namespace

// Threads(1) changes nothing in how these run, but it puts the ending in the name that the rows
// look for.
BENCHMARK_TEMPLATE(Bare, true, Kind::kInt)->Name("module/example/bare_getint")->Threads(1);
BENCHMARK_TEMPLATE(Bare, true, Kind::kString)->Name("module/example/bare_getstring")->Threads(1);
BENCHMARK_TEMPLATE(Bare, true, Kind::kBytes)
    ->Name("module/example/bare_getstring_bytes")
    ->Threads(1);
BENCHMARK_TEMPLATE(Getter, true, Kind::kInt)->Name("module/example/int")->Threads(1);
BENCHMARK_TEMPLATE(Getter, true, Kind::kString)->Name("module/example/string")->Threads(1);
BENCHMARK_TEMPLATE(Getter, true, Kind::kBytes)->Name("module/example/bytes")->Threads(1);
BENCHMARK(Lock)->Name("module/lock_uncontended");

// One thread on CPU time; eight threads on lookups per second of wall clock.
#define LARGE(fn, kind, name)                                                    \
    BENCHMARK_TEMPLATE(fn, false, kind)->Name("module/large/" name)->Threads(1); \
    BENCHMARK_TEMPLATE(fn, false, kind)->Name("module/large/" name)->Threads(8)->UseRealTime()
// Each use registers two benchmarks, here module/large/bare_getint/threads:1 and
// module/large/bare_getint/real_time/threads:8. The eight threads share one store, so the Getter
// variants compete for the same class lock while the Bare ones take none.
LARGE(Bare, Kind::kInt, "bare_getint");
LARGE(Bare, Kind::kString, "bare_getstring");
LARGE(Bare, Kind::kBytes, "bare_getstring_bytes");
LARGE(Getter, Kind::kInt, "int");
LARGE(Getter, Kind::kString, "string");
LARGE(Getter, Kind::kBytes, "bytes");
#undef LARGE
