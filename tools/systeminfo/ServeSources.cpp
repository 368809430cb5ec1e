// Where each member the SDK receives came from, as the lookups of one run
// tell: the step's lookup of a key named as the member, the nearest one made
// before the call. A member no lookup names has no source entry.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <iniparser/dictionary.h>

#include "IniWatch.h"
#include "Output.h"
#include "Serve.h"
#include "SystemInfo.h"
#include "Tool.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace serve {
namespace {

using Json = nlohmann::ordered_json;

struct Lookup {
    size_t callsBefore;  // SDK calls made before it
    std::string file;    // board path; empty when no file is loaded
    std::string key;     // as the step spells it
    int line = 0;        // 0: missing
    std::string value;   // as written
    size_t width = 0;    // bytes of the member it fills; 0: unknown
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Hands every event on to the watcher it replaced, which the command's own
// fatal end may rely on.
class Watch : public ini::Watcher {
public:
    explicit Watch(ini::Watcher* next) : next_(next) {}

    void Loaded(const char* boardPath, const dictionary* d, const std::vector<int>& lines) override {
        if (next_ != nullptr) next_->Loaded(boardPath, d, lines);
        std::lock_guard<std::mutex> lock(mutex_);
        if (d != nullptr) files_[d] = File{boardPath != nullptr ? boardPath : "", lines};
    }
    void Looked(const ini::Lookup& l) override {
        if (next_ != nullptr) next_->Looked(l);
        std::lock_guard<std::mutex> lock(mutex_);
        if (l.dict == nullptr || l.key == nullptr) return;
        Lookup r{sdkstub::Calls().size(), "", l.key, 0, "", 0};
        auto it = files_.find(l.dict);
        if (it != files_.end()) r.file = it->second.path;
        if (l.value != nullptr) {
            r.value = l.value;
            const std::string lowered = Lower(l.key);
            for (ssize_t i = 0; i < l.dict->size && it != files_.end(); ++i) {
                if (l.dict->key[i] == nullptr || lowered != l.dict->key[i]) continue;
                if (static_cast<size_t>(i) < it->second.lines.size()) r.line = it->second.lines[i];
                break;
            }
        }
        lookups_.push_back(r);
        last_[std::this_thread::get_id()] = lookups_.size() - 1;
    }
    void StoredIn(size_t bytes) override {
        if (next_ != nullptr) next_->StoredIn(bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = last_.find(std::this_thread::get_id());
        if (it != last_.end()) lookups_[it->second].width = bytes;
    }
    void FallsBackTo(const char* what) override {
        if (next_ != nullptr) next_->FallsBackTo(what);
    }
    void EndsList() override {
        if (next_ != nullptr) next_->EndsList();
    }
    void FillsByteList(size_t entries, int base) override {
        if (next_ != nullptr) next_->FillsByteList(entries, base);
    }

    std::vector<Lookup> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lookups_;
    }

private:
    ini::Watcher* const next_;
    struct File {
        std::string path;
        std::vector<int> lines;
    };
    std::mutex mutex_;
    std::map<const dictionary*, File> files_;
    std::vector<Lookup> lookups_;
    std::map<std::thread::id, size_t> last_;
};

// The member a key names, lower case: its name after the section, without a
// count ("curve[101]") or a record prefix ("g_DlcParameters.ucDlcAvgDelta");
// the gamma lists of the panel INI are named by colour.
std::string MemberOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    std::string name = Lower(colon == std::string::npos ? key : key.substr(colon + 1));
    name = name.substr(0, name.find('['));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    static const std::map<std::string, std::string> kGamma = {
        {"parameter_r", "u8redtable"}, {"parameter_g", "u8greentable"},
        {"parameter_b", "u8bluetable"}};
    auto it = kGamma.find(name);
    return it != kGamma.end() ? it->second : name;
}

// Whether a number as written reaches the member as something else.
bool Cut(const std::string& written, const Json& received) {
    if (!received.is_number_integer()) return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(written.c_str(), &end, 0);
    if (end == written.c_str() || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    return received.is_number_unsigned() ? static_cast<unsigned long long>(n) !=
                                               received.get<unsigned long long>()
                                         : n != received.get<long long>();
}

// The number of a key's section ("gamma_table_2", "DLC_2", "2" -> 2); -1 without.
long SectionIndex(const std::string& key) {
    const size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0) return -1;
    size_t begin = colon;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(key[begin - 1]))) --begin;
    if (begin == colon || (begin > 0 && key[begin - 1] != '_')) return -1;
    return std::strtol(key.c_str() + begin, nullptr, 10);
}

using ByMember = std::map<std::string, std::vector<const Lookup*>>;

// The lookup that filled a member of call c: the last one before the call;
// for element e of a table, the one of the section numbered e where the
// sections are numbered.
const Lookup* SourceOf(const ByMember& byMember, const std::string& member, size_t c, long e) {
    auto found = byMember.find(Lower(member));
    if (found == byMember.end()) return nullptr;
    const Lookup* best = nullptr;
    for (const Lookup* l : found->second) {
        if (l->callsBefore > c) break;
        if (e >= 0 && SectionIndex(l->key) >= 0 && SectionIndex(l->key) != e) continue;
        best = l;
    }
    return best;
}

void AddMembers(const ByMember& byMember, size_t c, const std::string& prefix, long element,
                const Json& record, Json& out) {
    for (auto m = record.begin(); m != record.end(); ++m) {
        if (m->is_object() || (m->is_array() && !m->empty() && m->front().is_structured()))
            continue;
        const Lookup* l = SourceOf(byMember, m.key(), c, element);
        if (l == nullptr) continue;
        Json s{{"key", l->key}};
        if (l->line > 0) {
            s["file"] = l->file;
            s["line"] = l->line;
            s["written"] = l->value;
            if (l->width > 0) s["width"] = l->width;
            s["cut"] = !m->is_array() && Cut(l->value, *m);
        } else {
            s["default"] = true;
        }
        out[prefix + "." + m.key()] = std::move(s);
    }
}

Json SourcesOf(const Json& calls, const std::vector<Lookup>& lookups) {
    ByMember byMember;
    for (const Lookup& l : lookups) byMember[MemberOfKey(l.key)].push_back(&l);
    Json out = Json::array();
    for (size_t c = 0; c < calls.size(); ++c) {
        Json members = Json::object();
        const Json& args = calls[c]["args"];
        for (size_t a = 0; a < args.size(); ++a) {
            const std::string arg = "arg" + std::to_string(a);
            if (args[a].is_object()) AddMembers(byMember, c, arg, -1, args[a], members);
            if (!args[a].is_array()) continue;
            for (size_t e = 0; e < args[a].size(); ++e)
                if (args[a][e].is_object())
                    AddMembers(byMember, c, arg + "[" + std::to_string(e) + "]",
                               static_cast<long>(e), args[a][e], members);
        }
        out.push_back(std::move(members));
    }
    return out;
}

}  // namespace

int PrintRunWithSources() {
    // RunStartUp's steps, with the watch set once the fatal end is chosen. A
    // fatal error ends this child with the calls so far, and no sources.
    SendLibraryOutputToStderr();
    EndFatalWithCallLog(true);
    ini::Watcher* const previous = ini::CurrentWatcher();
    Watch watch(previous);
    ini::SetWatcher(&watch);
    SystemInfo* si = SystemInfo::GetInstance();
    si->PreSetSystemInfo();
    si->SetSystemInfo();
    EndLibraryOutput();
    ini::SetWatcher(previous);
    sdkstub::Json calls = sdkstub::CallsToJson();
    MapOverlayPaths(calls);
    Json doc = RunDocument(calls, nullptr, 0);
    doc["sources"] = SourcesOf(calls, watch.Take());
    std::fprintf(Out(), "%s\n", doc.dump().c_str());
    std::fflush(Out());
    delete si;
    return kOk;
}

}  // namespace serve
}  // namespace tool
