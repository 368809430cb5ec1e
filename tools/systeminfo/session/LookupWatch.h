// The lookups of a command's run as the library makes them, through its
// lookup watch: which file and key each step read (with the key's line) and
// what the step noted about it. One watch serves every use: a fatal error
// names what the failing step was reading, `run --explain` (and report and
// serve) where each value the SDK receives comes from, lint what the steps
// did silently.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IniWatch.h"

namespace tool {

struct WatchedRead {
    std::string file;  // board path of the dictionary; empty: not known
    std::string key;   // as the step spells it
    ini::Kind kind = ini::Kind::kString;
    bool found = false;
    std::string value;  // the text found
    int line = 0;       // of the entry found; 0 when missing
    bool defIsNull = false;
    std::string defText;
    long long def = 0;
    size_t width = 0;  // bytes of the member it fills; 0: not noted
    std::string fallback;
    bool listEnd = false;
    size_t listEntries = 0;  // a byte list filling that many entries; 0: none
    int listBase = 0;
    bool inDictionary = false;  // made in a loaded dictionary (not in a missing file)
    bool afterStartUp = false;  // made by a query after SetSystemInfo
    size_t call = 0;            // SDK calls made before it
    size_t event = 0;           // place among the watch's loads and lookups
};

struct WatchedLoad {
    std::string file;
    bool loaded = false;
    bool afterStartUp = false;
    size_t call = 0;
    size_t event = 0;
};

// What the failing step was reading when the run stopped.
struct FailingPlace {
    std::string file;        // board path
    std::string key;         // empty when no key applies
    int line = 0;            // 0 when not known
    std::string value;       // the key's text, when found
    bool missing = false;    // the key is not in the file
    bool notLoaded = false;  // file does not load; key (if any) is the one that named it
    bool checked = false;    // the step checked the file's trailer (and its backup's)
    std::string namedIn;     // notLoaded: the file holding key
    int namedLine = 0;
};

class LookupWatch : public ini::Watcher {
public:
    void Loaded(const char* boardPath, const dictionary* d, const std::vector<int>& lines) override;
    void Looked(const ini::Lookup& l) override;
    void StoredIn(size_t bytes) override;
    void FallsBackTo(const char* what) override;
    void EndsList() override;
    void FillsByteList(size_t entries, int base) override;

    // The library's lookups go to this watch from Start to Stop.
    void Start();
    void Stop();
    // Forgets every event: a later run is watched on its own.
    void Clear();
    // Called after each load (with null) and lookup (with the read), under
    // the watch's lock; or none.
    void OnEvent(std::function<void(const WatchedRead*)> hook);
    // From here on the lookups are the queries made after start-up.
    void StartUpDone();
    bool AfterStartUp();

    // From here on only later events count for the failing place.
    void Mark();
    std::optional<FailingPlace> LastPlace();
    std::vector<WatchedRead> Reads();
    std::vector<WatchedLoad> Loads();

private:
    struct File {
        const dictionary* dict;
        std::string path;
        std::vector<int> lines;
    };
    // A note describes the lookup its thread made last.
    template <class Change>
    void AmendLast(Change change);

    std::mutex mutex_;
    std::vector<File> files_;
    std::vector<WatchedRead> reads_;
    std::vector<WatchedLoad> loads_;
    std::map<std::thread::id, size_t> lastOfThread_;
    std::function<void(const WatchedRead*)> onEvent_;
    enum class Last { kNone, kRead, kLoad } last_ = Last::kNone;
    size_t mark_ = 0;  // events before it do not count
    size_t events_ = 0;
    bool afterStartUp_ = false;
};

// "systeminfo: the failing step was reading FILE:LINE, key KEY = "VALUE""
std::string PlaceText(const FailingPlace& p);

}  // namespace tool
