/*
 * Turns the library's callbacks about ini files into an ordered history that can be questioned
 * afterwards. Loads and lookups append records stamped with a shared event number and the count of
 * SDK calls so far; notes such as the stored width arrive later and amend the calling thread's
 * newest lookup. LastPlace reads the end of that history to tell what a failing step was at, and
 * PlaceText words it. One mutex guards the shared state, and the hook runs while it is held.
 */
#include "session/LookupWatch.h"

#include "IniAccess.h"
#include "sdkstub/Recorder.h"

namespace tool {

void LookupWatch::Loaded(const char* boardPath, const dictionary* d,
                         const std::vector<int>& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed load is logged below but gets no entry here, so a lookup with a null dictionary
    // matches no file and keeps an empty path.
    if (d != nullptr) {
        // A dictionary freed and another made at its address: the new one counts.
        for (auto it = files_.begin(); it != files_.end(); ++it)
            if (it->dict == d) {
                files_.erase(it);
                break;
            }
        files_.push_back(File{d, boardPath != nullptr ? boardPath : "", lines});
    }
    loads_.push_back(WatchedLoad{boardPath != nullptr ? boardPath : "", d != nullptr, afterStartUp_,
                                 sdkstub::Calls().size(), events_});
    last_ = Last::kLoad;
    ++events_;
    if (onEvent_) onEvent_(nullptr);
}

void LookupWatch::Looked(const ini::Lookup& l) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (l.key == nullptr) return;
    WatchedRead r;
    r.key = l.key;
    r.kind = l.kind;
    r.found = l.value != nullptr;
    if (r.found) r.value = l.value;
    r.defIsNull = l.kind == ini::Kind::kString && l.defText == nullptr;
    if (l.defText != nullptr) r.defText = l.defText;
    r.def = l.def;
    r.inDictionary = l.dict != nullptr;
    r.afterStartUp = afterStartUp_;
    r.call = sdkstub::Calls().size();
    r.event = events_;
    for (const File& f : files_) {
        if (f.dict != l.dict) continue;
        r.file = f.path;
        // The slot indexes the line table given at load; a slot outside it leaves the line at 0,
        // which PlaceText prints without a number.
        if (r.found && l.slot >= 0 && static_cast<size_t>(l.slot) < f.lines.size())
            r.line = f.lines[static_cast<size_t>(l.slot)];
        break;
    }
    reads_.push_back(std::move(r));
    // An index, not a pointer: reads_ may move its elements when it grows.
    lastOfThread_[std::this_thread::get_id()] = reads_.size() - 1;
    last_ = Last::kRead;
    ++events_;
    // The hook sees the read before its notes, so width, fallback and the list fields are still
    // unset. It must not call back into this watch, whose mutex is not recursive, nor keep the
    // pointer past the next lookup.
    if (onEvent_) onEvent_(&reads_.back());
}

// A note from a thread that has made no lookup since the last Clear is dropped.
template <class Change>
void LookupWatch::AmendLast(Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lastOfThread_.find(std::this_thread::get_id());
    if (it != lastOfThread_.end()) change(reads_[it->second]);
}

void LookupWatch::StoredIn(size_t bytes) {
    AmendLast([&](WatchedRead& r) { r.width = bytes; });
}
void LookupWatch::FallsBackTo(const char* what) {
    AmendLast([&](WatchedRead& r) { r.fallback = what != nullptr ? what : ""; });
}
void LookupWatch::EndsList() {
    AmendLast([](WatchedRead& r) { r.listEnd = true; });
}
void LookupWatch::FillsByteList(size_t entries, int base) {
    AmendLast([&](WatchedRead& r) {
        r.listEntries = entries;
        r.listBase = base;
    });
}

void LookupWatch::Start() { ini::SetWatcher(this); }

// A different watch installed in the meantime stays in place. The recorded events remain, so
// LastPlace still answers after a stop.
void LookupWatch::Stop() {
    if (ini::CurrentWatcher() == this) ini::SetWatcher(nullptr);
}

// The hook stays. Dictionaries loaded earlier lose their paths, so later lookups in them are
// recorded with an empty file.
void LookupWatch::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
    reads_.clear();
    loads_.clear();
    lastOfThread_.clear();
    last_ = Last::kNone;
    mark_ = events_ = 0;
    afterStartUp_ = false;
}

void LookupWatch::OnEvent(std::function<void(const WatchedRead*)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onEvent_ = std::move(hook);
}

void LookupWatch::StartUpDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    afterStartUp_ = true;
}

bool LookupWatch::AfterStartUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return afterStartUp_;
}

void LookupWatch::Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    mark_ = events_;
}

std::optional<FailingPlace> LookupWatch::LastPlace() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Equal counters mean nothing happened since Mark: marked at 7 events, the next one makes
    // events_ 8 and counts.
    if (events_ == mark_ || last_ == Last::kNone) return std::nullopt;
    FailingPlace p;
    if (last_ == Last::kRead) {
        const WatchedRead& r = reads_.back();
        if (r.file.empty()) return std::nullopt;
        p.file = r.file;
        p.key = r.key;
        p.line = r.line;
        p.value = r.value;
        p.missing = !r.found;
        return p;
    }
    const WatchedLoad& l = loads_.back();
    if (l.loaded) return std::nullopt;  // the step failed on something else than a lookup
    p.file = l.file;
    p.notLoaded = true;
    // The key that named the file, when one did.
    for (auto it = reads_.rbegin(); it != reads_.rend(); ++it) {
        // Newest first, so of several keys holding this path the one read last is reported.
        if (it->found && it->kind == ini::Kind::kString && it->value == l.file) {
            p.key = it->key;
            p.namedIn = it->file;
            p.namedLine = it->line;
            break;
        }
    }
    return p;
}

std::vector<WatchedRead> LookupWatch::Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

std::vector<WatchedLoad> LookupWatch::Loads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loads_;
}

std::string PlaceText(const FailingPlace& p) {
    auto at = [](const std::string& file, int line) {
        return line > 0 ? file + ":" + std::to_string(line) : file;
    };
    std::string text = "systeminfo: the failing step was reading ";
    // checked is tested first and replaces the opening words, whatever the other flags say.
    if (p.checked) {
        text = "systeminfo: the failing step was checking " + p.file;
        if (!p.key.empty())
            text += " (named by " + p.key + " in " + at(p.namedIn, p.namedLine) + ")";
    } else if (p.notLoaded) {
        text += p.file + ", which does not load";
        if (!p.key.empty())
            text += " (named by " + p.key + " in " + at(p.namedIn, p.namedLine) + ")";
    } else if (p.missing) {
        text += p.file + ", key " + p.key + ", which is missing";
    } else {
        text += at(p.file, p.line) + ", key " + p.key + " = \"" + p.value + "\"";
    }
    return text + "\n";
}

}  // namespace tool
