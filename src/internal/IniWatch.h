// Lookups as an observer sees them: the host tool's lint watches a real run
// to learn exactly which keys the steps read. Watching changes no result;
// with no watcher set, each hook costs one atomic load.
#pragma once

#include <cstddef>
#include <vector>

typedef struct _dictionary_ dictionary;

namespace ini {

enum class Kind { kString, kInt, kLong, kUnsigned, kBool };

struct Lookup {
    const dictionary* dict;
    const char* key;  // as the step spells it
    Kind kind;
    const char* value;    // the text found; null when the key is missing
    const char* defText;  // kString: the default given (may be null)
    long long def;        // the other kinds: the default given
    long slot;            // the slot of value in dict; -1 when missing
};

// Called on the thread that makes the lookup; an implementation guards its
// own state. The notes describe the lookup that thread made last.
class Watcher {
public:
    virtual ~Watcher() = default;
    // d null: not loaded. lines: per slot of d, the line of its entry.
    virtual void Loaded(const char* boardPath, const dictionary* d,
                        const std::vector<int>& lines) = 0;
    virtual void Looked(const Lookup& lookup) = 0;
    virtual void StoredIn(size_t bytes) = 0;
    virtual void FallsBackTo(const char* what) = 0;
    virtual void EndsList() = 0;
    virtual void FillsByteList(size_t entries, int base) = 0;
};

// Null ends the watch. The watcher must outlive every lookup made while set.
void SetWatcher(Watcher* watcher);
Watcher* CurrentWatcher();

// For steps, about the lookup just made: its value is stored truncated into
// a member of `bytes` bytes; when missing, the step takes `what` instead;
// when missing, a list of entries ends there (not a missing key); or it is a
// list "{a, b, ...}" whose first `entries` items, strtoul(item, base) cut to
// a byte, fill a member while further items are ignored.
inline void NoteWidth(size_t bytes) {
    if (Watcher* w = CurrentWatcher()) w->StoredIn(bytes);
}
inline void NoteFallback(const char* what) {
    if (Watcher* w = CurrentWatcher()) w->FallsBackTo(what);
}
inline void NoteListEnd() {
    if (Watcher* w = CurrentWatcher()) w->EndsList();
}
inline void NoteByteList(size_t entries, int base) {
    if (Watcher* w = CurrentWatcher()) w->FillsByteList(entries, base);
}

}  // namespace ini
