#include "IniAccess.h"

#include <atomic>
#include <cstdlib>

#include "BoardRoot.h"

namespace ini {

namespace {

std::atomic<Watcher*> g_watcher{nullptr};

void Watch(const dictionary* d, const char* key, Kind kind, const char* value, long long def,
           const char* defText = nullptr) {
    if (Watcher* w = CurrentWatcher()) w->Looked(Lookup{d, key, kind, value, defText, def});
}

// The INI library's own readings of a value it found (iniparser_getlongint,
// iniparser_getboolean), applied to the text already in hand: asking the
// library would look the key up a second time.
long ReadLong(const char* v) { return std::strtol(v, nullptr, 0); }

int ReadBool(const char* v, int def) {
    switch (v[0]) {
        case 'y':
        case 'Y':
        case '1':
        case 't':
        case 'T':
            return 1;
        case 'n':
        case 'N':
        case '0':
        case 'f':
        case 'F':
            return 0;
        default:
            return def;
    }
}

}  // namespace

void SetWatcher(Watcher* watcher) { g_watcher.store(watcher, std::memory_order_release); }

Watcher* CurrentWatcher() { return g_watcher.load(std::memory_order_acquire); }

dictionary* Load(const char* path) {
    if (path == nullptr) return nullptr;
    dictionary* d = iniparser_load(BoardPath(path).c_str());
    if (Watcher* w = CurrentWatcher()) w->Loaded(path, d);
    return d;
}

// A section entry is stored with a null value; a missing key gives the
// default we pass, null. Either way there is no value to convert.
static const char* Value(const dictionary* d, const char* key) {
    if (d == nullptr || key == nullptr) return nullptr;
    return iniparser_getstring(d, key, nullptr);
}

const char* GetString(const dictionary* d, const char* key, const char* def) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kString, v, 0, def);
    return v != nullptr ? v : def;
}

bool Has(const dictionary* d, const char* key) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kString, v, 0);
    return v != nullptr;
}

int GetInt(const dictionary* d, const char* key, int def) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kInt, v, def);
    return v != nullptr ? static_cast<int>(ReadLong(v)) : def;
}

long GetLong(const dictionary* d, const char* key, long def) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kLong, v, def);
    return v != nullptr ? ReadLong(v) : def;
}

unsigned int GetUnsigned(const dictionary* d, const char* key, unsigned int def) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kUnsigned, v, def);
    return v != nullptr ? static_cast<unsigned int>(std::strtoul(v, nullptr, 0)) : def;
}

int GetBool(const dictionary* d, const char* key, int def) {
    const char* v = Value(d, key);
    Watch(d, key, Kind::kBool, v, def);
    return v != nullptr ? ReadBool(v, def) : def;
}

}  // namespace ini

unsigned int iniparser_getunsignedint(const dictionary* d, const char* key, unsigned int notfound) {
    return ini::GetUnsigned(d, key, notfound);
}

int iniparser_setstring(dictionary* d, const char* key, const char* value) {
    return iniparser_set(d, key, value);
}
