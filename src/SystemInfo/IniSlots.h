// The dictionary under construction, in the storage the INI library frees,
// and the seeded index that finds its keys again while a file is read.
#pragma once

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "IniparserCompat.h"

namespace ini::slots {

// The slot index's own hash, seeded once per process, so that no file can
// be written whose keys share its buckets (the library's hash is fixed and
// easy to collide; the dictionary keeps it, the index does not use it). It
// takes the key in pieces (a section and its keys) in 8-byte words: each
// word is folded into the state before the multiply, so that what a word
// does depends on the seed.
inline uint64_t Seed() {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        // No entropy yet (early boot): the clock and where this process sits.
        struct timespec t = {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        seed = static_cast<uint64_t>(t.tv_nsec) ^ (static_cast<uint64_t>(t.tv_sec) << 32) ^
               reinterpret_cast<uintptr_t>(&seed) ^ static_cast<uint64_t>(getpid()) << 48;
    }
    return seed | 1;
}

// Taken at the first parse (also one run by a static initialiser).
inline uint64_t ProcessSeed() {
    static const uint64_t seed = Seed();
    return seed;
}

inline uint64_t Round(uint64_t acc, uint64_t word) {
    acc = (acc ^ word) * 0x9E3779B97F4A7C15ull;
    return acc ^ (acc >> 29);
}

inline uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);  // the same words however the key is cut
#endif
    return w;
}

// The bytes of w, the first in the lowest bits (as Word gives them), back in
// order.
inline void PutWord(char* p, uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, 8);
}

// Eight bytes as the "C" locale lower-cases them: each byte from 'A' to 'Z'
// gets its 0x20 bit, every other byte (those from 0x80 up among them) stays
// as it is; no carry crosses into the next byte, so the bytes' order in the
// word does not matter. For the key readers, where the locale in force is
// known to lower-case so.
inline uint64_t LowerAscii(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const uint64_t low = w & kLow7;
    const uint64_t fromA = low + 0x3F3F3F3F3F3F3F3Full;  // high bit: at least 'A'
    const uint64_t pastZ = low + 0x2525252525252525ull;  // high bit: past 'Z'
    return w | ((fromA & ~pastZ & ~w & kHigh) >> 2);
}

class IndexHash {
public:
    void Add(const char* p, size_t n) {
        length_ += n;
        if (pending_ > 0) {
            for (; n > 0 && pending_ < 8; --n, ++pending_)
                tail_ |= static_cast<uint64_t>(static_cast<unsigned char>(*p++)) << (8 * pending_);
            if (pending_ < 8) return;
            acc_ = Round(acc_, tail_);
            tail_ = 0;
            pending_ = 0;
        }
        for (; n >= 8; n -= 8, p += 8) acc_ = Round(acc_, Word(p));
        for (; n > 0; --n, ++pending_)
            tail_ |= static_cast<uint64_t>(static_cast<unsigned char>(*p++)) << (8 * pending_);
    }
    // Eight bytes in a register, the first in the lowest bits: a word read
    // back from bytes just stored waits for the stores to drain.
    void Eight(uint64_t w) {
        length_ += 8;
        if (pending_ == 0) {
            acc_ = Round(acc_, w);
            return;
        }
        acc_ = Round(acc_, tail_ | w << (8 * pending_));
        tail_ = w >> (64 - 8 * pending_);
    }
    // The first count (1 to 7) bytes of w, the rest of it zero.
    void Some(uint64_t w, size_t count) {
        length_ += count;
        tail_ |= w << (8 * pending_);
        pending_ += static_cast<unsigned>(count);
        if (pending_ < 8) return;
        acc_ = Round(acc_, tail_);
        pending_ -= 8;
        tail_ = w >> (8 * (count - pending_));
    }
    void Byte(char c) {
        ++length_;
        tail_ |= static_cast<uint64_t>(static_cast<unsigned char>(c)) << (8 * pending_);
        if (++pending_ < 8) return;
        acc_ = Round(acc_, tail_);
        tail_ = 0;
        pending_ = 0;
    }
    uint32_t Value() const {
        uint64_t h = Round(acc_ ^ length_, tail_);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<uint32_t>(h);
    }

private:
    uint64_t acc_ = ProcessSeed(), tail_ = 0, length_ = 0;
    unsigned pending_ = 0;
};

// A key as the parser has it: a section line's name whole, or a key line's
// section, ':' and lower-cased key, without joining them first (the key may
// stand right after the section and its ':', and is then copied whole). owner names
// the section a key line stands in (its slot), so that a key met again under
// the same section compares only the part after the section.
struct Key {
    const char* section;
    size_t sectionLen;
    bool colon;
    const char* rest;
    size_t restLen;
    uint32_t owner;
    size_t Size() const { return sectionLen + (colon ? 1 : 0) + restLen; }
};

constexpr uint32_t kWhole = 0xFFFFFFFF;      // a section line's entry
constexpr uint32_t kNoSection = 0xFFFFFFFE;  // keys before any section line

// The dictionary under construction, in the storage it is handed over in:
// slots in the order keys first appear (the library fills slot n with the
// n-th new key and never removes one while loading), grown as the library
// grows it (128 slots, doubled when full), found again through an index
// instead of a scan. Every block comes from malloc, so that
// iniparser_freedict frees it.
class Slots {
public:
    ~Slots() {
        for (size_t i = 0; i < n_; ++i) {
            std::free(key_[i]);
            std::free(val_[i]);
        }
        std::free(key_);
        std::free(val_);
        std::free(hash_);
    }

    // Room for about expected keys at once, so that the storage and the
    // index are not grown and copied again and again on the way.
    bool Init(size_t expected) {
        cap_ = 128;
        room_ = cap_;
        while (room_ < expected) room_ *= 2;
        // Slots are written as keys come; the ones left empty are cleared
        // when the dictionary is handed over.
        key_ = static_cast<char**>(std::malloc(room_ * sizeof(char*)));
        val_ = static_cast<char**>(std::malloc(room_ * sizeof(char*)));
        hash_ = static_cast<unsigned*>(std::malloc(room_ * sizeof(unsigned)));
        // The index once for all the keys: its tags are a byte a place, so
        // even 100,000 keys' stay in a core's cache.
        size_t places = 256;
        while (places < 2 * expected + 1) places *= 2;
        if (!Places(places)) return false;
        meta_.reserve(expected);
        lines_.reserve(expected);
        return key_ != nullptr && val_ != nullptr && hash_ != nullptr;
    }

    const char* KeyText(size_t slot) const { return key_[slot]; }

    // Whether the index outgrows a core's cache: 64 Ki places are 320 KiB
    // of tags and slots, read at random.
    bool Large() const { return mask_ + 1 >= 65536; }

    // The key's place in the index is wanted soon: fetched while the value
    // is read.
    void Prefetch(uint32_t seeded) const {
        __builtin_prefetch(&tags_[seeded & mask_]);
        __builtin_prefetch(&at_[seeded & mask_], 1);  // written there when the key is new
    }

    // The slot that now holds key with the value; -1 when out of memory.
    // *repeated counts the bytes of section names copied into new keys or
    // compared again under another section. A new key given whole in
    // *adopt (a malloc block with room for its NUL) takes that block, and
    // *adopt is then null.
    long Set(const Key& k, uint32_t seeded, unsigned hash, const char* value, size_t valueLen,
             bool hasValue, int line, size_t* repeated, char** adopt = nullptr) {
        const uint8_t tag = Tag(seeded);
        size_t i = seeded & mask_;
        for (; tags_[i] != 0; i = (i + 1) & mask_) {
            if (tags_[i] != tag) continue;
            const size_t slot = at_[i];
            if (hash_[slot] != hash || !Same(slot, k, repeated)) continue;
            char* v = hasValue ? Dup(value, valueLen) : nullptr;
            if (hasValue && v == nullptr) return -1;
            std::free(val_[slot]);
            val_[slot] = v;
            lines_[slot] = line;
            return static_cast<long>(slot);
        }
        if (n_ == cap_ && !Grow()) return -1;
        const size_t size = k.Size();
        // The key's block before its value's: iniparser_freedict frees
        // them in that order, slot after slot, so blocks freed one after
        // another lie one after another and merge in one sweep.
        const bool adopted = adopt != nullptr && *adopt == k.section && !k.colon;
        char* key;
        if (adopted) {
            key = *adopt;
        } else {
            key = static_cast<char*>(std::malloc(size + 1));
            if (key == nullptr) return -1;
            if (k.colon) *repeated += k.sectionLen;
            if (k.colon && k.rest == k.section + k.sectionLen + 1) {
                std::memcpy(key, k.section, size);  // "section:key" already together
            } else {
                std::memcpy(key, k.section, k.sectionLen);
                if (k.colon) key[k.sectionLen] = ':';
                std::memcpy(key + k.sectionLen + (k.colon ? 1 : 0), k.rest, k.restLen);
            }
        }
        key[size] = '\0';
        char* v = hasValue ? Dup(value, valueLen) : nullptr;
        if (hasValue && v == nullptr) {
            if (!adopted) std::free(key);
            return -1;
        }
        if (adopted) *adopt = nullptr;
        key_[n_] = key;
        val_[n_] = v;
        hash_[n_] = hash;
        meta_.push_back({static_cast<uint32_t>(size), k.colon ? k.owner : kWhole});
        lines_.push_back(line);
        tags_[i] = tag;
        at_[i] = static_cast<uint32_t>(n_);
        ++n_;
        if (n_ * 2 > mask_ + 1 && !Rehash()) return -1;
        return static_cast<long>(n_ - 1);
    }

    dictionary* Take(std::vector<int>* lines) {
        auto* d = static_cast<dictionary*>(std::calloc(1, sizeof(dictionary)));
        if (d == nullptr) return nullptr;
        const size_t empty = cap_ - n_;  // as the library leaves them
        std::memset(key_ + n_, 0, empty * sizeof(char*));
        std::memset(val_ + n_, 0, empty * sizeof(char*));
        std::memset(hash_ + n_, 0, empty * sizeof(unsigned));
        d->n = static_cast<int>(n_);
        d->size = static_cast<ssize_t>(cap_);
        d->key = key_;
        d->val = val_;
        d->hash = hash_;
        key_ = val_ = nullptr;
        hash_ = nullptr;
        n_ = 0;
        *lines = std::move(lines_);
        return d;
    }

private:
    struct Meta {
        uint32_t size;   // strlen of the key
        uint32_t owner;  // see Key::owner
    };

    bool Same(size_t slot, const Key& k, size_t* repeated) {
        Meta& m = meta_[slot];
        if (m.size != k.Size()) return false;
        const char* s = key_[slot];
        const size_t restAt = k.sectionLen + (k.colon ? 1 : 0);
        if (k.colon && m.owner == k.owner) return std::memcmp(s + restAt, k.rest, k.restLen) == 0;
        if (k.colon) *repeated += k.sectionLen;
        if (std::memcmp(s, k.section, k.sectionLen) != 0 || (k.colon && s[k.sectionLen] != ':') ||
            std::memcmp(s + restAt, k.rest, k.restLen) != 0)
            return false;
        if (k.colon) m.owner = k.owner;
        return true;
    }

    // Doubles the slots the dictionary has (its size), as the library grows
    // them; the blocks only when they have no room left.
    bool Grow() {
        const size_t cap = cap_ * 2;
        if (cap <= room_) {
            cap_ = cap;
            return true;
        }
        auto* key = static_cast<char**>(std::realloc(key_, cap * sizeof(char*)));
        if (key == nullptr) return false;
        key_ = key;
        auto* val = static_cast<char**>(std::realloc(val_, cap * sizeof(char*)));
        if (val == nullptr) return false;
        val_ = val;
        auto* hash = static_cast<unsigned*>(std::realloc(hash_, cap * sizeof(unsigned)));
        if (hash == nullptr) return false;
        hash_ = hash;
        cap_ = room_ = cap;
        return true;
    }

    static uint8_t Tag(uint32_t seeded) { return static_cast<uint8_t>(0x80 | seeded >> 25); }

    // An empty index of places (a power of two).
    bool Places(size_t places) {
        auto* tags = static_cast<uint8_t*>(std::calloc(places, 1));
        auto* at = static_cast<uint32_t*>(std::malloc(places * sizeof(uint32_t)));
        if (tags == nullptr || at == nullptr) {
            std::free(tags);
            std::free(at);
            return false;
        }
        tags_.reset(tags);
        at_.reset(at);
        mask_ = places - 1;
        return true;
    }

    // Twice the places, for a file with more keys than it seemed to hold;
    // the index hashes come again from the keys themselves (the hash takes
    // a key's pieces as it takes the whole).
    bool Rehash() {
        if (!Places(2 * (mask_ + 1))) return false;
        for (size_t slot = 0; slot < n_; ++slot) {
            IndexHash h;
            h.Add(key_[slot], meta_[slot].size);
            const uint32_t seeded = h.Value();
            size_t i = seeded & mask_;
            while (tags_[i] != 0) i = (i + 1) & mask_;
            tags_[i] = Tag(seeded);
            at_[i] = static_cast<uint32_t>(slot);
        }
        return true;
    }

    static char* Dup(const char* s, size_t n) {
        char* p = static_cast<char*>(std::malloc(n + 1));
        if (p == nullptr) return nullptr;
        std::memcpy(p, s, n);
        p[n] = '\0';
        return p;
    }

    char** key_ = nullptr;
    char** val_ = nullptr;
    unsigned* hash_ = nullptr;
    size_t n_ = 0, cap_ = 0, room_ = 0;  // room_: slots the blocks hold, >= cap_
    std::vector<Meta> meta_;
    std::vector<int> lines_;
    // Open addressing, at most half full: a place's tag (0: empty, else
    // seven bits of the index hash) and its slot, read only when the tag
    // matches, so that a new key mostly costs a look at the tags alone.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> tags_;
    std::unique_ptr<uint32_t[], Free> at_;
    size_t mask_ = 0;
};

}  // namespace ini::slots
