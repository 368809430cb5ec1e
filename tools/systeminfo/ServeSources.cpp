// The serve child's run: the document of "run --explain --json", with
// sources also for what the explanation leaves out and the page edits: list
// members whose key carries a count ("contrast_curve[101]") and the members
// of records in an array (the DLC sets, element e read from section "_e").
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Explain.h"
#include "Output.h"
#include "Serve.h"
#include "SystemInfo.h"
#include "Tool.h"
#include "Watch.h"

namespace tool {
namespace serve {
namespace {

using Json = sdkstub::Json;

// The member a key names: after the section, without a count or a record
// prefix ("DLC_0:g_DlcParameters.bEnableBLE" -> "bEnableBLE").
std::string MemberOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    std::string name = colon == std::string::npos ? key : key.substr(colon + 1);
    name = name.substr(0, name.find('['));
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The number ending a key's section ("DLC_2:..." -> 2); -1 without one.
long SectionIndex(const std::string& key) {
    const size_t colon = key.find(':');
    if (colon == std::string::npos) return -1;
    size_t begin = colon;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(key[begin - 1]))) --begin;
    if (begin == colon || begin == 0 || key[begin - 1] != '_') return -1;
    return std::strtol(key.c_str() + begin, nullptr, 10);
}

// The last read before call c of a key naming member (in the section of
// element e, when e >= 0 and the key's section is numbered).
const WatchedRead* ReadOf(const std::vector<WatchedRead>& reads, size_t c,
                          const std::string& member, long e) {
    const WatchedRead* from = nullptr;
    for (const WatchedRead& r : reads) {
        if (r.call > c || r.file.empty()) continue;
        if (strcasecmp(MemberOfKey(r.key).c_str(), member.c_str()) != 0) continue;
        if (e >= 0 && SectionIndex(r.key) != e) continue;
        from = &r;
    }
    return from;
}

// As the explanation words a source (its own function is not shared).
Json SourceOfRead(const WatchedRead* r) {
    if (r == nullptr) return Json();
    if (r->found) return Json{{"file", r->file}, {"line", r->line}, {"key", r->key}, {"written", r->value}};
    const std::string where = r->key + " is missing in " + r->file;
    if (!r->fallback.empty()) return Json{{"fallback", where + ": the step uses " + r->fallback}};
    const std::string def = r->kind != ini::Kind::kString ? std::to_string(r->def)
                            : r->defIsNull                ? std::string("none")
                                                          : "\"" + r->defText + "\"";
    return Json{{"default", where + ": the step takes its default " + def}};
}

void FillGaps(const Json& calls, const std::vector<WatchedRead>& reads, Json& sources) {
    for (size_t c = 0; c < calls.size(); ++c) {
        const Json& args = calls[c]["args"];
        for (size_t a = 0; a < args.size() && a < sources[c].size(); ++a) {
            Json& s = sources[c][a];
            if (args[a].is_object() && s.is_object()) {
                for (auto m = args[a].begin(); m != args[a].end(); ++m)
                    if (m->is_array() && s.contains(m.key()) && s[m.key()].is_null())
                        s[m.key()] = SourceOfRead(ReadOf(reads, c, m.key(), -1));
                continue;
            }
            if (!args[a].is_array() || args[a].empty() || !args[a].front().is_object()) continue;
            Json elements = Json::array();
            for (size_t e = 0; e < args[a].size(); ++e) {
                Json members = Json::object();
                if (args[a][e].is_object())
                    for (auto m = args[a][e].begin(); m != args[a][e].end(); ++m)
                        members[m.key()] =
                            SourceOfRead(ReadOf(reads, c, m.key(), static_cast<long>(e)));
                elements.push_back(std::move(members));
            }
            s = std::move(elements);
        }
    }
}

}  // namespace

int PrintRunWithSources() {
    // As run --explain --json; a fatal error ends this child with the calls
    // so far, and no sources.
    sdkstub::Json calls;
    SystemInfo* si = RunStartUp(true, &calls);
    const std::vector<WatchedRead> reads = Watched().Reads();
    Json sources = ExplainSources(calls, reads);
    FillGaps(calls, reads, sources);
    Json doc = RunDocument(calls, nullptr, 0);
    for (size_t i = 0; i < doc["calls"].size() && i < sources.size(); ++i)
        doc["calls"][i]["sources"] = std::move(sources[i]);
    std::fprintf(Out(), "%s\n", doc.dump().c_str());
    std::fflush(Out());
    delete si;
    return kOk;
}

}  // namespace serve
}  // namespace tool
