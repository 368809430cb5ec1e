// The files of the set as their loads read them. The start-up check reads
// every file again right after the set was loaded, and the sequence loads
// the set once more: bytes that a load has just parsed need no second parse
// to tell that they parse, and a dictionary left as that load built it is
// the one a second parse of the same bytes would build.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IniAccess.h"
#include "IniReader.h"

namespace ini {
namespace {

// A dictionary's slots as text: per slot a byte saying which of key and
// value it holds, then each of those strings as its length (4 bytes) and
// its bytes with their NUL. A load keeps this for every file of the set.
using Snapshot = std::string;

constexpr size_t kLengthBytes = sizeof(uint32_t);

char SlotFlags(const char* key, const char* val) {
    return static_cast<char>((key != nullptr ? 1 : 0) | (val != nullptr ? 2 : 0));
}

// The strings of d, each measured once, written in place into room first
// made for the bytes the file gave and each slot's overhead (the keys carry
// their section's name, so more may be needed: the room then doubles).
Snapshot Contents(const dictionary* d, size_t fileSize) {
    const size_t slots = d->size > 0 ? static_cast<size_t>(d->size) : 0;
    Snapshot out(fileSize + slots * (1 + 2 * (kLengthBytes + 1)) + 1, '\0');
    size_t at = 0;
    auto room = [&](size_t need) {
        if (out.size() - at < need) out.resize(std::max(2 * out.size(), at + need));
        return &out[at];
    };
    auto put = [&](char* p, const char* s, size_t n) {
        const uint32_t length = static_cast<uint32_t>(n);
        std::memcpy(p, &length, kLengthBytes);
        std::memcpy(p + kLengthBytes, s, n + 1);
        return p + kLengthBytes + n + 1;
    };
    for (size_t i = 0; i < slots; ++i) {
        const char* key = d->key[i];
        const char* val = d->val[i];
        const size_t keyLen = key != nullptr ? std::strlen(key) : 0;
        const size_t valLen = val != nullptr ? std::strlen(val) : 0;
        char* p = room(1 + 2 * (kLengthBytes + 1) + keyLen + valLen);
        *p++ = SlotFlags(key, val);
        if (key != nullptr) p = put(p, key, keyLen);
        if (val != nullptr) p = put(p, val, valLen);
        at = static_cast<size_t>(p - out.data());
    }
    out.resize(at);
    return out;
}

// Whether d holds what Contents gave, without building it again. One strcmp
// a string: the kept one ends at its NUL, so neither is read past its end,
// and the kept length steps to the next.
bool SameContents(const dictionary* d, const Snapshot& contents) {
    const char* p = contents.data();
    const char* end = p + contents.size();
    for (ssize_t i = 0; i < d->size; ++i) {
        const char* key = d->key[i];
        const char* val = d->val[i];
        if (p == end || *p++ != SlotFlags(key, val)) return false;
        for (const char* s : {key, val}) {
            if (s == nullptr) continue;
            uint32_t length;
            if (static_cast<size_t>(end - p) < kLengthBytes + 1) return false;
            std::memcpy(&length, p, kLengthBytes);
            p += kLengthBytes;
            if (static_cast<size_t>(end - p) < size_t{length} + 1 || std::strcmp(p, s) != 0)
                return false;
            p += size_t{length} + 1;
        }
    }
    return p == end;
}

struct Kept {
    std::string real;
    std::unique_ptr<char[]> data;
    size_t size;
    // The dictionary that load returned and what it held then.
    const dictionary* dict;
    int n;
    ssize_t slots;
    std::vector<unsigned> hashes;
    Snapshot contents;
    std::vector<int> lines;
};

std::mutex g_mutex;
std::vector<Kept> g_kept;  // guarded by g_mutex; one per real path, the last load
thread_local int t_keeping = 0;

Kept* Find(const std::string& real) {
    for (Kept& k : g_kept)
        if (k.real == real) return &k;
    return nullptr;
}

bool SameBytes(const Kept& k, const char* data, size_t size) {
    return k.size == size && std::memcmp(k.data.get(), data, size) == 0;
}

}  // namespace

KeepParsedFiles::KeepParsedFiles() { ++t_keeping; }
KeepParsedFiles::~KeepParsedFiles() { --t_keeping; }

bool KeepingParsedFiles() { return t_keeping > 0; }

void KeepParsed(const std::string& real, std::unique_ptr<char[]> data, size_t size,
                const dictionary* dict, const std::vector<int>& lines) {
    Kept k{real,
           std::move(data),
           size,
           dict,
           dict->n,
           dict->size,
           std::vector<unsigned>(dict->hash, dict->hash + dict->size),
           Contents(dict, size),
           lines};
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Kept* old = Find(real))
        *old = std::move(k);
    else
        g_kept.push_back(std::move(k));
}

bool ParsedBefore(const std::string& realPath, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Kept* k = Find(realPath);
    return k != nullptr && SameBytes(*k, bytes.data(), bytes.size());
}

bool StillAsParsed(const std::string& real, const char* data, size_t size, const dictionary* d,
                   std::vector<int>* lines) {
    if (d == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    const Kept* k = Find(real);
    if (k == nullptr || k->dict != d || !SameBytes(*k, data, size) || d->n != k->n ||
        d->size != k->slots ||
        std::memcmp(d->hash, k->hashes.data(), k->hashes.size() * sizeof(unsigned)) != 0 ||
        !SameContents(d, k->contents))
        return false;
    *lines = k->lines;
    return true;
}

void ForgetParsedFiles() {
    std::vector<Kept> gone;
    std::lock_guard<std::mutex> lock(g_mutex);
    gone.swap(g_kept);
}

}  // namespace ini
