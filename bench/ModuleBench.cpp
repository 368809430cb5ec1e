// Module parameters: int, string and byte-list lookups on a module file of
// 2000 keys, on one thread and on eight, against bare iniparser_getstring
// on the same dictionary and keys.
#include <benchmark/benchmark.h>
#include <iniparser/iniparser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"

namespace {

constexpr int kKeys = 2000;
constexpr int kPerSection = 50;

// Key i of the module file: "sN:int_i", "sN:text_i" or "sN:bytes_i".
std::string Key(int i) {
    static const char* const kKinds[] = {"int", "text", "bytes"};
    return "s" + std::to_string(i / kPerSection) + ":" + kKinds[i % 3] + "_" + std::to_string(i);
}

std::string ModuleFile() {
    std::string text;
    char line[128];
    for (int i = 0; i < kKeys; ++i) {
        if (i % kPerSection == 0) text += "\n[s" + std::to_string(i / kPerSection) + "]\n";
        std::string key = Key(i).substr(Key(i).find(':') + 1);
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

// The store loaded from a module file of 2000 keys and a small default file
// holding the int keys again under other names; shared by every thread.
struct Store {
    std::unique_ptr<testsupport::BoardTree> board = std::make_unique<testsupport::BoardTree>();
    SystemInfo* si = nullptr;
    std::vector<std::string> ints, texts, bytes, defaults;

    Store() {
        bench::QuietSdk();
        board->Write("/config/model.ini",
                     "[module]\nm_pModuleDefaultName = /config/module/Default.ini\n"
                     "m_pModuleName = /config/module/Module.ini\n");
        board->Write("/config/module/Module.ini", ModuleFile());
        std::string fallback;
        for (int i = 0; i < 200; ++i)
            fallback += "[d" + std::to_string(i) + "]\nvalue = " + std::to_string(i) + "\n";
        board->Write("/config/module/Default.ini", fallback);
        for (int i = 0; i < kKeys; ++i)
            (i % 3 == 0 ? ints : i % 3 == 1 ? texts : bytes).push_back(Key(i));
        for (int i = 0; i < 200; ++i) defaults.push_back("d" + std::to_string(i) + ":value");
        si = new SystemInfo();  // not the singleton, which the start-up runs delete
        si->m_pModelIni = ini::Load("/config/model.ini");
        int v;
        si->GetModuleParameter_int(ints[0].c_str(), &v, 0);  // the one load
    }
    ~Store() { delete si; }
};

Store& TheStore() {
    static Store store;
    return store;
}

// Each thread walks the keys from its own starting point.
template <typename Ask>
void Lookups(benchmark::State& state, const std::vector<std::string>& keys, Ask ask) {
    size_t i = static_cast<size_t>(state.thread_index()) * 97 % keys.size();
    for (auto _ : state) {
        if (!ask(keys[i].c_str())) {
            state.SkipWithError("lookup failed");
            break;
        }
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void Bare(benchmark::State& state) {
    Store& s = TheStore();
    // The same mix of keys as the three store benchmarks together.
    static const std::vector<std::string> all = [&] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i) k.push_back(Key(i));
        return k;
    }();
    Lookups(state, all, [&](const char* key) {
        const char* v = iniparser_getstring(s.si->m_pModuleIni, key, nullptr);
        benchmark::DoNotOptimize(v);
        return v != nullptr;
    });
}

void Int(benchmark::State& state) {
    Store& s = TheStore();
    Lookups(state, s.ints, [&](const char* key) {
        int v = 0;
        return s.si->GetModuleParameter_int(key, &v, -5) == E_MODULE_PARAMETER_FOUND;
    });
}

void IntDefault(benchmark::State& state) {
    Store& s = TheStore();
    Lookups(state, s.defaults, [&](const char* key) {
        int v = 0;
        return s.si->GetModuleParameter_int(key, &v, -5) == E_MODULE_PARAMETER_DEFAULT;
    });
}

void String(benchmark::State& state) {
    Store& s = TheStore();
    Lookups(state, s.texts, [&](const char* key) {
        char buf[64];
        return s.si->GetModuleParameter_string(key, buf, sizeof buf) == E_MODULE_PARAMETER_FOUND;
    });
}

void Bytes(benchmark::State& state) {
    Store& s = TheStore();
    Lookups(state, s.bytes, [&](const char* key) {
        U8 buf[8];
        return s.si->GetModuleParameter_U8array(key, buf, sizeof buf) == E_MODULE_PARAMETER_FOUND;
    });
}

}  // namespace

BENCHMARK(Bare)->Name("module/bare_getstring")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Int)->Name("module/int")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(String)->Name("module/string")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Bytes)->Name("module/bytes")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(IntDefault)->Name("module/int_default")->Threads(1)->UseRealTime();
