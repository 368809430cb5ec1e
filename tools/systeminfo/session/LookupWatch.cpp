#include "session/LookupWatch.h"

#include <cctype>
#include <cstring>

#include "IniAccess.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace {

std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void LookupLog::Loaded(const char* boardPath, const dictionary* d, const std::vector<int>& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (d != nullptr) {
        // A dictionary freed and another made at its address: the new one counts.
        for (auto it = files_.begin(); it != files_.end(); ++it)
            if (it->dict == d) {
                files_.erase(it);
                break;
            }
        files_.push_back(File{d, boardPath != nullptr ? boardPath : "", lines});
    }
    loads_.push_back(
        WatchedLoad{boardPath != nullptr ? boardPath : "", d != nullptr, sdkstub::Calls().size()});
    last_ = Last::kLoad;
    ++events_;
}

void LookupLog::Looked(const ini::Lookup& l) {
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
    r.call = sdkstub::Calls().size();
    for (const File& f : files_) {
        if (f.dict != l.dict) continue;
        r.file = f.path;
        if (r.found && l.dict != nullptr) {
            // The slot holding the key: iniparser keeps keys lower-cased.
            const std::string key = Lower(l.key);
            for (ssize_t i = 0; i < l.dict->size && static_cast<size_t>(i) < f.lines.size(); ++i)
                if (l.dict->key[i] != nullptr && key == l.dict->key[i])
                    r.line = f.lines[static_cast<size_t>(i)];
        }
        break;
    }
    reads_.push_back(std::move(r));
    last_ = Last::kRead;
    ++events_;
}

template <class Change>
void LookupLog::AmendLast(Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reads_.empty()) change(reads_.back());
}

void LookupLog::StoredIn(size_t bytes) {
    AmendLast([&](WatchedRead& r) { r.width = bytes; });
}
void LookupLog::FallsBackTo(const char* what) {
    AmendLast([&](WatchedRead& r) { r.fallback = what != nullptr ? what : ""; });
}
void LookupLog::EndsList() {
    AmendLast([](WatchedRead& r) { r.listEnd = true; });
}
void LookupLog::FillsByteList(size_t entries, int) {
    AmendLast([&](WatchedRead& r) { r.listEntries = entries; });
}

void LookupLog::Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    mark_ = events_;
}

std::optional<FailingPlace> LookupLog::LastPlace() {
    std::lock_guard<std::mutex> lock(mutex_);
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
        if (it->found && it->kind == ini::Kind::kString && it->value == l.file) {
            p.key = it->key;
            p.namedIn = it->file;
            p.namedLine = it->line;
            break;
        }
    }
    return p;
}

std::vector<WatchedRead> LookupLog::Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

LookupLog& Watched() {
    static LookupLog* log = new LookupLog;  // outlives every lookup, exit included
    return *log;
}

void WatchLookups() { ini::SetWatcher(&Watched()); }

std::string PlaceText(const FailingPlace& p) {
    auto at = [](const std::string& file, int line) {
        return line > 0 ? file + ":" + std::to_string(line) : file;
    };
    std::string text = "systeminfo: the failing step was reading ";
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
