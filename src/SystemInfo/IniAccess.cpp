#include "IniAccess.h"
#include "IniHash.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// iniparser_getstring's lookup: the key lower-cased by tolower and cut to
// 1024 characters, then the first slot whose hash and key match. The library
// loads each slot's key pointer before its hash; a miss (most lookups with a
// default) walks every slot, so here the hashes alone are compared, sixteen
// at a time where the machine allows, and only a slot with the same hash is
// looked at further. The dictionary itself is read each time: nothing is
// kept that a change or a free could leave stale.
const char* Find(const dictionary* d, const char* key) {
#if defined(__GLIBC__)
    const int32_t* toLower = *__ctype_tolower_loc();  // what glibc's tolower reads
#endif
    char lower[1025];
    size_t len = 0;
    unsigned mixed = 0;
    for (; key[len] != '\0' && len < sizeof lower - 1; ++len) {
        const int c = static_cast<int>(key[len]);
#if defined(__GLIBC__)
        lower[len] = static_cast<char>(toLower[c]);
#else
        lower[len] = static_cast<char>(std::tolower(c));
#endif
        mixed = Mix(mixed, lower[len]);
    }
    lower[len] = '\0';
    const unsigned hash = Finish(mixed);  // dictionary_hash(lower)
    const size_t size = d->size > 0 ? static_cast<size_t>(d->size) : 0;
    const unsigned* hashes = d->hash;
    auto match = [&](size_t i) {
        return d->key[i] != nullptr && std::strcmp(lower, d->key[i]) == 0;
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(hash));
    auto same4 = [&](size_t at) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hashes + at));
        return static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted))));
    };
    for (; i + 16 <= size; i += 16) {
        unsigned same = same4(i) | same4(i + 4) << 4 | same4(i + 8) << 8 | same4(i + 12) << 12;
        for (; same != 0; same &= same - 1) {  // lowest slot first, as the library
            const size_t slot = i + static_cast<size_t>(__builtin_ctz(same));
            if (match(slot)) return d->val[slot];
        }
    }
#endif
    for (; i < size; ++i)
        if (hashes[i] == hash && match(i)) return d->val[i];
    return nullptr;
}

}  // namespace

// A section entry is stored with a null value; a missing key gives null.
// Either way there is no value to convert.
static const char* Value(const dictionary* d, const char* key) {
    if (d == nullptr || key == nullptr) return nullptr;
    return Find(d, key);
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

#if !SYSTEMINFO_HAVE_INIPARSER_GETUNSIGNEDINT
unsigned int iniparser_getunsignedint(const dictionary* d, const char* key, unsigned int notfound) {
    return ini::GetUnsigned(d, key, notfound);
}
#endif

#if !SYSTEMINFO_HAVE_INIPARSER_SETSTRING
int iniparser_setstring(dictionary* d, const char* key, const char* value) {
    return iniparser_set(d, key, value);
}
#endif
