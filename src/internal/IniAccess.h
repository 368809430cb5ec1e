// The one door to iniparser's typed lookups.
//
// Debian's iniparser 4.1 dereferences NULL in its integer and boolean
// lookups when the key names a section; callers here pass keys from other
// components, so a section entry is treated as a missing key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IniWatch.h"
#include "IniparserCompat.h"

namespace ini {

// Loads a file given by its board path (resolved under the board root).
dictionary* Load(const char* path);

// Why a file gave no dictionary: error is the errno of opening or reading it
// (ENOENT when it is missing); 0 when it was read whole and does not parse,
// and bytes then holds what was read. Only the second is evidence of damage.
struct LoadFailure {
    int error = 0;
    std::string bytes;
};
dictionary* Load(const char* path, LoadFailure* failure);
// The same for a field that holds the file's dictionary from a load before:
// when the file's bytes are those that load parsed (kept, below) and
// previous still holds what it built, previous itself is returned, not
// freed; otherwise the new dictionary (previous is the caller's to free).
dictionary* Load(const char* path, LoadFailure* failure, dictionary* previous);

// While one lives on a thread, the bytes of each file that Load parses
// there are kept with what they gave (the last load of each real path)
// until ForgetParsedFiles: the set's loads keep them for the start-up check
// and for the set's next load (ParsedFiles.cpp).
class KeepParsedFiles {
public:
    KeepParsedFiles();
    ~KeepParsedFiles();
    KeepParsedFiles(const KeepParsedFiles&) = delete;
    KeepParsedFiles& operator=(const KeepParsedFiles&) = delete;
};
void ForgetParsedFiles();
// Whether bytes are exactly those a kept load of realPath parsed: then they
// parse, without parsing them again.
bool ParsedBefore(const std::string& realPath, const std::string& bytes);

// The key as the library's lookups compare it: lower-cased by tolower and
// cut to kLookupKeyMax characters, into lower (room for that and a NUL);
// returns its length.
constexpr size_t kLookupKeyMax = 1024;
size_t LowerLookupKey(const char* key, char* lower);

const char* GetString(const dictionary* d, const char* key, const char* def);
int GetInt(const dictionary* d, const char* key, int def);
long GetLong(const dictionary* d, const char* key, long def);
unsigned int GetUnsigned(const dictionary* d, const char* key, unsigned int def);
int GetBool(const dictionary* d, const char* key, int def);
// True when the key holds a value (not missing and not a section name).
bool Has(const dictionary* d, const char* key);

// While it lives, this thread's lookups in d go through a hash index of d's
// slots built once, instead of comparing the hash of every slot: for a step
// that makes many lookups in a large dictionary. The index hashes keys with
// the reader's own seeded hash, a word at a time, in place of the library's
// byte-at-a-time one, which a lookup then need not compute (and whose
// buckets a file could be written to share). The same slot is found. d
// must not change nor be freed meanwhile; other threads are not affected.
// As a safeguard, a d whose count of entries or storage has changed since
// is searched as without an index.
class ScopedIndex {
public:
    explicit ScopedIndex(const dictionary* d);
    ~ScopedIndex();
    ScopedIndex(const ScopedIndex&) = delete;
    ScopedIndex& operator=(const ScopedIndex&) = delete;

    // The slot of the key (lower-cased, with hash its index hash), or
    // size_t(-1) when missing.
    size_t FindSlot(const char* lower, uint32_t hash) const;
    // The index of d, while d still has the entries it was built from.
    bool Serves(const dictionary* d) const {
        return d == dict_ && d->n == n_ && d->size == size_ && d->key == keys_;
    }
    const ScopedIndex* Next() const { return next_; }

private:
    const dictionary* dict_;
    int n_ = 0;
    ssize_t size_ = 0;
    char* const* keys_ = nullptr;
    struct Place {
        int slot;  // slot + 1; 0: empty
        uint32_t hash;
    };
    std::vector<Place> table_;  // open addressing by the index's hash
    size_t mask_ = 0;
    ScopedIndex* next_;
};

// Integer lookups for a member of type T, which keeps the value's low bits
// (static_cast<T>); the member's width is noted for a watcher.
template <class T>
T GetIntAs(const dictionary* d, const char* key, int def) {
    const int v = GetInt(d, key, def);
    NoteWidth(sizeof(T));
    return static_cast<T>(v);
}

template <class T>
T GetUnsignedAs(const dictionary* d, const char* key, unsigned int def) {
    const unsigned int v = GetUnsigned(d, key, def);
    NoteWidth(sizeof(T));
    return static_cast<T>(v);
}

}  // namespace ini
