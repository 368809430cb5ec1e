#include "IniAccess.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IniHash.h"
#include "IniSlots.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ini {

namespace {

std::atomic<Watcher*> g_watcher{nullptr};

void Watch(const dictionary* d, const char* key, Kind kind, const char* value, long slot,
           long long def, const char* defText = nullptr) {
    if (Watcher* w = CurrentWatcher()) w->Looked(Lookup{d, key, kind, value, defText, def, slot});
}

// The INI library's own readings of a value it found (iniparser_getlongint,
// iniparser_getboolean), applied to the text already in hand: asking the
// library would look the key up a second time.
//
// strtol(v, nullptr, 0) itself is about a hundred instructions a call, most
// of it in its general case: the forms the files hold ("250", "-1", "0x1F",
// "017") are read here, with as many digits as cannot overflow a long; a
// value in any other form (spaces, a '+', more digits) goes to strtol.
long ReadLong(const char* v) {
    constexpr int kDecimalDigits = sizeof(long) == 8 ? 18 : 9;
    constexpr int kHexDigits = 2 * sizeof(long) - 1;
    constexpr int kOctalDigits = sizeof(long) == 8 ? 20 : 10;
    const char* p = v;
    const bool negative = *p == '-';
    if (negative) ++p;
    unsigned long value = 0;
    int digits = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" without a hex digit after it reads as its 0.
        for (p += 2;; ++p, ++digits) {
            const char c = *p;
            unsigned d;
            if (c >= '0' && c <= '9') {
                d = static_cast<unsigned>(c - '0');
            } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
                d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
            } else {
                break;
            }
            if (digits == kHexDigits) return std::strtol(v, nullptr, 0);
            value = value * 16 + d;
        }
    } else if (*p >= '0' && *p <= '9') {
        const char last = *p == '0' ? '7' : '9';
        const int most = *p == '0' ? kOctalDigits : kDecimalDigits;
        const unsigned base = *p == '0' ? 8 : 10;
        for (; *p >= '0' && *p <= last; ++p, ++digits) {
            if (digits == most) return std::strtol(v, nullptr, 0);
            value = value * base + static_cast<unsigned>(*p - '0');
        }
    } else {
        return std::strtol(v, nullptr, 0);
    }
    const long magnitude = static_cast<long>(value);
    return negative ? -magnitude : magnitude;
}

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

// What tolower gives, read from glibc's own table where there is one.
struct ToLower {
#if defined(__GLIBC__)
    const int32_t* table = *__ctype_tolower_loc();
    char operator()(char c) const { return static_cast<char>(table[static_cast<int>(c)]); }
#else
    char operator()(char c) const { return static_cast<char>(std::tolower(c)); }
#endif
};

}  // namespace

namespace {

#if defined(__GLIBC__)
// Whether the table lowers A to Z and leaves every other byte below 0x80 as
// it is, as the C and UTF-8 locales do (a Turkish one does not): then eight
// such bytes at a time give what it gives. Each table is asked once.
bool LowersAsciiAlone(const int32_t* table) {
    thread_local const int32_t* vouched = nullptr;
    if (table == vouched) return true;
    for (int c = 0; c < 0x80; ++c)
        if (table[c] != (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c)) return false;
    vouched = table;
    return true;
}
#endif

constexpr uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

namespace {

// Takes each lowered byte of a key but for its index hash.
struct NoHash {
    void Eight(uint64_t) {}
    void Byte(char) {}
};

// The lowering of LowerLookupKey; sink (NoHash or slots::IndexHash) is fed
// the lowered key as it is written, so that an indexed lookup hashes it in
// the same pass.
template <class Sink>
size_t LowerInto(const char* key, char* lower, Sink& sink) {
    const ToLower toLower;
    const size_t len = strnlen(key, kLookupKeyMax);
    size_t i = 0;
#if defined(__GLIBC__)
    if (LowersAsciiAlone(toLower.table)) {
        for (; i + 8 <= len; i += 8) {
            const uint64_t w = slots::Word(key + i);
            if ((w & kHighBits) != 0) break;  // the table's own bytes from here
            const uint64_t lowered = slots::LowerAscii(w);
            slots::PutWord(lower + i, lowered);
            sink.Eight(lowered);
        }
    }
#endif
    for (; i < len; ++i) {
        lower[i] = toLower(key[i]);
        sink.Byte(lower[i]);
    }
    lower[len] = '\0';
    return len;
}

}  // namespace

size_t LowerLookupKey(const char* key, char* lower) {
    NoHash none;
    return LowerInto(key, lower, none);
}

namespace {

constexpr int kFewEntries = 32;

// The indexes in force on this thread, innermost first.
thread_local ScopedIndex* t_indexes = nullptr;

// iniparser_getstring's lookup: the key lower-cased by tolower and cut to
// 1024 characters, then the first slot whose hash and key match. The library
// loads each slot's key pointer before its hash; a miss (most lookups with a
// default) walks every slot, so here the hashes alone are compared, sixteen
// at a time where the machine allows, and only a slot with the same hash is
// looked at further. The dictionary itself is read each time: nothing is
// kept that a change or a free could leave stale, but for the indexes of
// the steps that vouch for their dictionary (ScopedIndex) and the recent
// hits below, which are checked against the dictionary on every use.
// Gives the slot of the key (lower-cased into lower, len characters) in a
// dictionary no index serves.
constexpr size_t kNoSlot = static_cast<size_t>(-1);

bool FewEntries(const dictionary* d) { return d->n >= 0 && d->n <= kFewEntries; }

const ScopedIndex* IndexServing(const dictionary* d) {
    for (const ScopedIndex* index = t_indexes; index != nullptr; index = index->Next())
        if (index->Serves(d)) return index;
    return nullptr;
}

size_t FindSlot(const dictionary* d, const char* lower, size_t len) {
    const size_t size = d->size > 0 ? static_cast<size_t>(d->size) : 0;
    auto match = [&](size_t i) {
        return d->key[i] != nullptr && d->key[i][0] == lower[0] &&
               std::strcmp(lower, d->key[i]) == 0;
    };
    // A few entries: comparing their keys costs less than hashing the key (one
    // step per character, each waiting for the last). Equal keys have equal
    // hashes, so the first slot whose key matches is the library's. The walk
    // ends after the last of the n entries, wherever free slots lie.
    // Keys of a section share their first bytes and differ soon after: a
    // byte loop here beats a call of strcmp per key. A shorter key stops it
    // at its NUL, which no byte of lower is.
    if (FewEntries(d)) {
        for (size_t i = 0, seen = 0; i < size && seen < static_cast<size_t>(d->n); ++i) {
            const char* k = d->key[i];
            if (k == nullptr) continue;
            ++seen;
            size_t j = 0;
            while (j < len && k[j] == lower[j]) ++j;
            if (j == len && k[len] == '\0') return i;
        }
        return kNoSlot;
    }
    unsigned mixed = 0;
    for (size_t i = 0; i < len; ++i) mixed = Mix(mixed, lower[i]);
    const unsigned hash = Finish(mixed);  // dictionary_hash(lower)
    const unsigned* hashes = d->hash;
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
            if (match(slot)) return slot;
        }
    }
#endif
    for (; i < size; ++i)
        if (hashes[i] == hash && match(i)) return i;
    return kNoSlot;
}

// Callers ask for the same keys again and again, most with the same literal:
// the slot of each recent hit on this thread is kept by the asking key's
// address. It is believed only when that slot's key, read now, is the asked
// key lower-cased and cut as a lookup cuts it. A dictionary holds each key
// once, so that slot is the one the walk would find; a freed dictionary, a
// changed one or a reused key buffer fails the comparison and is walked.
struct RecentHit {
    const char* key;
    const dictionary* dict;
    size_t slot;
    size_t len;  // of the key as the lookup cut it
};
constexpr size_t kRecentHits = 16;
thread_local RecentHit t_recent[kRecentHits];

RecentHit& RecentFor(const char* key) {
    const auto at = reinterpret_cast<uintptr_t>(key);
    return t_recent[((at >> 3) ^ (at >> 9)) % kRecentHits];
}

// Keys built in one buffer (a set's or a mode's keys) share their start and
// differ in length or near their end: the lengths are compared first, then
// the bytes from the end.
bool SlotHoldsKey(const dictionary* d, const RecentHit& hit, const char* key) {
    if (d->size <= 0 || hit.slot >= static_cast<size_t>(d->size)) return false;
    const char* k = d->key[hit.slot];
    if (k == nullptr) return false;
    if (strnlen(key, kLookupKeyMax) != hit.len || strnlen(k, hit.len + 1) != hit.len) return false;
    const ToLower toLower;
    for (size_t j = hit.len; j-- > 0;)
        if (k[j] != toLower(key[j])) return false;
    return true;
}

size_t Find(const dictionary* d, const char* key) {
    RecentHit& recent = RecentFor(key);
    if (recent.key == key && recent.dict == d && SlotHoldsKey(d, recent, key)) return recent.slot;
    char lower[kLookupKeyMax + 1];
    size_t len, slot;
    const ScopedIndex* index = FewEntries(d) ? nullptr : IndexServing(d);
    if (index != nullptr) {
        // The index's hash of the key, taken as it is lowered.
        slots::IndexHash hash;
        len = LowerInto(key, lower, hash);
        slot = index->FindSlot(lower, hash.Value());
    } else {
        len = LowerLookupKey(key, lower);
        slot = FindSlot(d, lower, len);
    }
    if (slot != kNoSlot) recent = RecentHit{key, d, slot, len};
    return slot;
}

}  // namespace

namespace {

uint32_t IndexHashOf(const char* key, size_t len) {
    slots::IndexHash h;
    h.Add(key, len);
    return h.Value();
}

}  // namespace

ScopedIndex::ScopedIndex(const dictionary* d) : dict_(d), next_(t_indexes) {
    if (d != nullptr) n_ = d->n, size_ = d->size, keys_ = d->key;
    const size_t size = d != nullptr && d->size > 0 ? static_cast<size_t>(d->size) : 0;
    size_t capacity = 16;
    while (capacity < 2 * size) capacity *= 2;
    table_.assign(capacity, Place{0, 0});
    mask_ = capacity - 1;
    for (size_t i = 0; i < size; ++i) {
        const char* key = d->key[i];
        if (key == nullptr) continue;
        const uint32_t hash = IndexHashOf(key, std::strlen(key));
        size_t at = hash & mask_;
        bool taken = false;  // a key already indexed keeps its first slot
        for (; table_[at].slot != 0; at = (at + 1) & mask_) {
            if (table_[at].hash == hash && std::strcmp(d->key[table_[at].slot - 1], key) == 0) {
                taken = true;
                break;
            }
        }
        if (!taken) table_[at] = Place{static_cast<int>(i + 1), hash};
    }
    t_indexes = this;
}

ScopedIndex::~ScopedIndex() {
    // Scopes end in the reverse order of their start.
    t_indexes = next_;
}

size_t ScopedIndex::FindSlot(const char* lower, uint32_t hash) const {
    for (size_t at = hash & mask_; table_[at].slot != 0; at = (at + 1) & mask_) {
        const size_t slot = static_cast<size_t>(table_[at].slot - 1);
        const char* key = dict_->key[slot];
        if (table_[at].hash == hash && key != nullptr && std::strcmp(lower, key) == 0) return slot;
    }
    return kNoSlot;
}

// A section entry is stored with a null value; a missing key gives null.
// Either way there is no value to convert. The watcher sees the lookup with
// the slot it found.
static const char* Value(const dictionary* d, const char* key, Kind kind, long long def,
                         const char* defText = nullptr) {
    const size_t slot = d != nullptr && key != nullptr ? Find(d, key) : kNoSlot;
    const char* v = slot != kNoSlot ? d->val[slot] : nullptr;
    Watch(d, key, kind, v, slot != kNoSlot ? static_cast<long>(slot) : -1, def, defText);
    return v;
}

const char* GetString(const dictionary* d, const char* key, const char* def) {
    const char* v = Value(d, key, Kind::kString, 0, def);
    return v != nullptr ? v : def;
}

bool Has(const dictionary* d, const char* key) {
    const char* v = Value(d, key, Kind::kString, 0);
    return v != nullptr;
}

int GetInt(const dictionary* d, const char* key, int def) {
    const char* v = Value(d, key, Kind::kInt, def);
    return v != nullptr ? static_cast<int>(ReadLong(v)) : def;
}

long GetLong(const dictionary* d, const char* key, long def) {
    const char* v = Value(d, key, Kind::kLong, def);
    return v != nullptr ? ReadLong(v) : def;
}

unsigned int GetUnsigned(const dictionary* d, const char* key, unsigned int def) {
    const char* v = Value(d, key, Kind::kUnsigned, def);
    return v != nullptr ? static_cast<unsigned int>(std::strtoul(v, nullptr, 0)) : def;
}

int GetBool(const dictionary* d, const char* key, int def) {
    const char* v = Value(d, key, Kind::kBool, def);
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
