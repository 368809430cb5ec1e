#include "session/Explain.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "cli/JsonText.h"
#include "keys/FileRoles.h"
#include "keys/KeyFacts.h"

namespace tool {
namespace {

using Json = sdkstub::Json;

std::string Member(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

// The member's bits when the number written does not fit them.
int CutWidth(const WatchedRead& r) {
    if (r.kind == ini::Kind::kString || r.kind == ini::Kind::kBool || r.width == 0 || r.width >= 4)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(r.value.c_str(), &end, 0);
    if (end == r.value.c_str()) return 0;
    const unsigned long long mask = (1ull << (8 * r.width)) - 1;
    return v < 0 || (static_cast<unsigned long long>(v) & ~mask) != 0
               ? static_cast<int>(8 * r.width)
               : 0;
}

// The key reference's entries for the keys a run read, looked up once per
// file and key.
class ReferenceOf {
public:
    explicit ReferenceOf(const std::vector<WatchedRead>& reads) : roles_(keys::FileRoles(reads)) {}
    const keyref::Entry* Entry(const WatchedRead& r) const {
        const auto role = roles_.find(r.file);
        if (role == roles_.end()) return nullptr;
        auto it = entries_.try_emplace(r.file + '\n' + r.key, nullptr);
        if (it.second) it.first->second = keys::StartUpEntry(role->second, r.key);
        return it.first->second;
    }

private:
    std::map<std::string, keyref::Role> roles_;
    mutable std::unordered_map<std::string, const keyref::Entry*> entries_;
};

// What the key reference says of the key read, for an editor: the values its
// member keeps ("range") and a line of help ("hint"); the member's bits where
// the step noted none.
void AddReference(const WatchedRead& r, const ReferenceOf& reference, Json* s) {
    const keyref::Entry* e = reference.Entry(r);
    if (e == nullptr) return;
    long long min = 0, max = 0;
    if (keys::MemberRange(*e, &min, &max)) {
        (*s)["range"] = {{"min", min}, {"max", max}};
        if (!s->contains("bits") && e->width < 4) (*s)["bits"] = static_cast<int>(8 * e->width);
    }
    std::string hint = keyref::FormName(e->form);
    const std::string range = keys::RangeText(*e);
    if (!range.empty()) hint += ", " + range;
    hint += "; missing: " + keys::MissingText(*e);
    if (!e->when.empty()) hint += "; read only when " + e->when;
    (*s)["hint"] = hint;
}

Json Source(const WatchedRead& r, const ReferenceOf& reference) {
    if (r.found) {
        Json s = {{"file", r.file}, {"line", r.line}, {"key", r.key}, {"written", r.value}};
        if (const int bits = CutWidth(r)) s["width"] = bits;
        // The member's bits wherever the step noted them, so that an editor
        // can keep a value within them.
        if (r.kind != ini::Kind::kString && r.kind != ini::Kind::kBool && r.width > 0 &&
            r.width < 8)
            s["bits"] = static_cast<int>(8 * r.width);
        AddReference(r, reference, &s);
        return s;
    }
    const std::string where = r.key + " is missing in " + r.file;
    Json s;
    if (!r.fallback.empty()) {
        s = Json{{"fallback", where + ": the step uses " + r.fallback}};
    } else {
        std::string def;
        if (r.kind == ini::Kind::kString)
            def = r.defIsNull ? "none" : "\"" + r.defText + "\"";
        else
            def = std::to_string(r.def);
        s = Json{{"default", where + ": the step takes its default " + def}};
    }
    AddReference(r, reference, &s);
    return s;
}

// The member a key names: after the section, without a count or a record
// prefix ("DLC_0:g_DlcParameters.bEnableBLE" -> "bEnableBLE").
std::string MemberOfKey(const std::string& key) {
    std::string name = Member(key);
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

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The reads of a file's keys by the member their key names (lower case),
// each list in the order of the reads: a record of thousands of members is
// matched in one look-up per member, not one pass over every read.
class ReadIndex {
public:
    using Name = std::string (*)(const std::string&);
    ReadIndex(const std::vector<WatchedRead>& reads, Name name) {
        for (const WatchedRead& r : reads)
            if (!r.file.empty()) byMember_[Lower(name(r.key))].push_back(&r);
    }
    // The last read before call c of a key naming member (in the section of
    // element e, when e >= 0 and the key's section is numbered).
    const WatchedRead* Last(size_t c, const std::string& member, long e = -1) const {
        auto it = byMember_.find(Lower(member));
        if (it == byMember_.end()) return nullptr;
        for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
            if ((*r)->call <= c && (e < 0 || SectionIndex((*r)->key) == e)) return *r;
        return nullptr;
    }

private:
    std::unordered_map<std::string, std::vector<const WatchedRead*>> byMember_;
};

Json SourceOf(const WatchedRead* r, const ReferenceOf& reference) {
    return r != nullptr ? Source(*r, reference) : Json();
}

// What the match by name leaves out: list members read under a key with a
// count ("contrast_curve[101]") and the members of the records of an array
// argument, element e read from section "_e" (the DLC sets); there the
// argument's source is an array of {member: source}.
void FillGaps(const Json& calls, const std::vector<WatchedRead>& reads,
              const ReferenceOf& reference, Json& sources) {
    const ReadIndex index(reads, MemberOfKey);
    for (size_t c = 0; c < calls.size(); ++c) {
        const Json& args = calls[c]["args"];
        for (size_t a = 0; a < args.size() && a < sources[c].size(); ++a) {
            Json& s = sources[c][a];
            if (args[a].is_object() && s.is_object()) {
                for (auto m = args[a].begin(); m != args[a].end(); ++m)
                    if (m->is_array() && s.contains(m.key()) && s[m.key()].is_null())
                        s[m.key()] = SourceOf(index.Last(c, m.key()), reference);
                continue;
            }
            if (!args[a].is_array() || args[a].empty() || !args[a].front().is_object()) continue;
            Json elements = Json::array();
            for (size_t e = 0; e < args[a].size(); ++e) {
                Json members = Json::object();
                if (args[a][e].is_object())
                    for (auto m = args[a][e].begin(); m != args[a][e].end(); ++m)
                        members[m.key()] =
                            SourceOf(index.Last(c, m.key(), static_cast<long>(e)), reference);
                elements.push_back(std::move(members));
            }
            s = std::move(elements);
        }
    }
}

}  // namespace

Json ExplainSources(const Json& calls, const std::vector<WatchedRead>& reads) {
    const ReadIndex index(reads, Member);
    const ReferenceOf reference(reads);
    Json out = Json::array();
    for (size_t i = 0; i < calls.size(); ++i) {
        Json perArg = Json::array();
        for (const Json& arg : calls[i]["args"]) {
            if (!arg.is_object()) {
                perArg.push_back(nullptr);
                continue;
            }
            Json members = Json::object();
            for (auto it = arg.begin(); it != arg.end(); ++it)
                members[it.key()] = SourceOf(index.Last(i, it.key()), reference);
            perArg.push_back(std::move(members));
        }
        out.push_back(std::move(perArg));
    }
    FillGaps(calls, reads, reference, out);
    return out;
}

std::string SourceText(const Json& s) {
    if (s.is_null()) return "no key of this name read";
    if (s.contains("default")) return "default: " + s["default"].get<std::string>();
    if (s.contains("fallback")) return "fallback: " + s["fallback"].get<std::string>();
    std::string text = s["file"].get<std::string>() + ":" + std::to_string(s["line"].get<int>()) +
                       " " + s["key"].get<std::string>() + " = " + TextValue(s["written"]);
    if (s.contains("width")) text += ", cut to " + std::to_string(s["width"].get<int>()) + " bits";
    return text;
}

}  // namespace tool
