// The lint's key checks, from the lookups of a watched start-up: values the
// steps store with loss, keys they miss, keys no step reads.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "keys/FileRoles.h"
#include "lint/Lint.h"

namespace tool {
namespace lint {
namespace {

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Member(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

// What a member of `bytes` bytes holds when given v (the low bits).
unsigned long long Truncated(long long v, size_t bytes) {
    const unsigned long long mask = bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
    return static_cast<unsigned long long>(v) & mask;
}

std::string DefaultText(const Read& r) {
    if (r.kind == ini::Kind::kString) {
        if (r.defIsNull) return "(none: the step goes on without it)";
        return r.defText.empty() ? "(empty)" : Quoted(r.defText);
    }
    std::string text = std::to_string(r.def);
    if (r.width > 0 && r.width < 4 &&
        Truncated(r.def, r.width) != static_cast<unsigned long long>(r.def))
        text += " (" + std::to_string(Truncated(r.def, r.width)) + " in its " +
                std::to_string(8 * r.width) + "-bit member)";
    return text;
}

// The number iniparser's integer lookup makes of text (strtol, base 0, then
// int), and what, if anything, is lost on the way and in the member.
std::string IntLoss(const Read& r) {
    const char* text = r.value.c_str();
    char* end = nullptr;
    errno = 0;
    const long long parsed = r.kind == ini::Kind::kUnsigned
                                 ? static_cast<long long>(std::strtoul(text, &end, 0))
                                 : std::strtoll(text, &end, 0);
    const bool range = errno == ERANGE;
    if (end == text) return Quoted(r.value) + " is not a number; the step reads 0";
    while (*end == ' ' || *end == '\t') ++end;
    long long read = parsed;
    if (r.kind == ini::Kind::kInt) read = static_cast<int>(parsed);
    if (r.kind == ini::Kind::kUnsigned) read = static_cast<unsigned>(parsed);
    if (*end != '\0')
        return Quoted(r.value) + " is not a plain number; the step reads " + std::to_string(read);
    if (range || read != parsed)
        return Quoted(r.value) + " does not fit the lookup; the step reads " + std::to_string(read);
    // Four-byte members take any int; narrower ones keep the low bits.
    if (r.width > 0 && r.width < 4 &&
        (read < 0 || Truncated(read, r.width) != static_cast<unsigned long long>(read)))
        return Member(r.key) + " = " + r.value + " does not fit its " +
               std::to_string(8 * r.width) + "-bit member: the SDK receives " +
               std::to_string(Truncated(read, r.width));
    return std::string();
}

// A byte list as its reader takes it: items between commas after the first
// '{', the first `entries` of them converted with strtoul and cut to a byte.
std::string ByteListLoss(const Read& r) {
    const size_t brace = r.value.find('{');
    if (brace == std::string::npos) return std::string();  // the step refuses it
    std::vector<std::string> items;
    std::string body = r.value.substr(brace + 1);
    for (size_t pos = 0; pos <= body.size();) {
        size_t comma = body.find(',', pos);
        if (comma == std::string::npos) comma = body.size();
        if (comma > pos) items.push_back(body.substr(pos, comma - pos));
        pos = comma + 1;
    }
    std::vector<std::string> losses;
    if (items.size() > r.listEntries)
        losses.push_back(std::to_string(items.size()) + " items for a member of " +
                         std::to_string(r.listEntries) + ": the last " +
                         std::to_string(items.size() - r.listEntries) + " are ignored");
    for (size_t i = 0; i < items.size() && i < r.listEntries; ++i) {
        const unsigned long v = std::strtoul(items[i].c_str(), nullptr, r.listBase);
        if (v > 0xFF) {
            std::string item = items[i];
            item.erase(0, item.find_first_not_of(' '));
            losses.push_back("item " + std::to_string(i + 1) + " (" + item +
                             ") does not fit a byte: the SDK receives " + std::to_string(v & 0xFF));
            break;
        }
    }
    std::string text;
    for (const std::string& l : losses) text += (text.empty() ? "" : "; ") + l;
    return text.empty() ? text : Member(r.key) + ": " + text;
}

// iniparser's boolean lookup looks at the first character only.
bool KnownBoolean(const std::string& v) {
    return !v.empty() && std::string("yYtT1nNfF0").find(v[0]) != std::string::npos;
}

std::string DigitsFolded(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (out.empty() || out.back() != '#') out += '#';
        } else {
            out += c;
        }
    }
    return out;
}

// A key one or two edits from one a step reads is likely a slip of the pen.
bool Near(const std::string& a, const std::string& b, size_t* distance) {
    *distance = EditDistance(a, b);
    const size_t shorter = std::min(a.size(), b.size());
    return *distance > 0 && *distance <= 2 && *distance * 6 <= shorter;
}

std::string FatalText(const Run& run) {
    std::string text = run.fatalAfterStartUp ? "the first query that needs it stops the process"
                                             : "the configuration stops";
    if (!run.fatalMessage.empty()) text += ": \"" + run.fatalMessage + "\"";
    text += " (ASSERT FAIL " + run.fatalSignature + " " + std::to_string(run.fatalLine) + ")";
    if (run.fatalAfterStartUp) return text;
    return text + "; later steps did not run, so the keys they read are not checked";
}

void ReportFatal(const Run& run, std::map<std::string, IniText>& texts, std::vector<Finding>* out) {
    if (run.last == Run::Last::kLoad) {
        const Load& l = run.loads[run.lastIndex];
        // A file that does not load says why in a finding of its own.
        auto t = texts.find(l.file);
        if (t != texts.end() && !t->second.problems.empty()) return;
        // The key that named the file, when one did.
        for (size_t i = run.reads.size(); i-- > 0;) {
            const Read& r = run.reads[i];
            if (r.found && r.kind == ini::Kind::kString && r.value == l.file) {
                out->push_back({r.file, texts[r.file].LineOf(r.key), Severity::kError, "fatal",
                                r.key,
                                "names " + l.file + ", which does not load: " + FatalText(run)});
                return;
            }
        }
        out->push_back(
            {l.file, 0, Severity::kError, "fatal", "", "does not load: " + FatalText(run)});
        return;
    }
    if (run.last == Run::Last::kRead) {
        const Read& r = run.reads[run.lastIndex];
        const IniText& t = texts[r.file];
        if (!r.found)
            out->push_back({r.file, t.PlaceFor(r.key), Severity::kError, "fatal", r.key,
                            "required key " + r.key + " is missing: " + FatalText(run)});
        else if (r.kind == ini::Kind::kString)  // a list or a name the step refuses
            out->push_back({r.file, t.LineOf(r.key), Severity::kError, "fatal", r.key,
                            "the step refuses the value of " + r.key + ": " + FatalText(run)});
        else
            out->push_back({r.file, t.LineOf(r.key), Severity::kError, "fatal", r.key,
                            r.key +
                                " is the last key read (the value at fault may be one read "
                                "earlier): " +
                                FatalText(run)});
        return;
    }
    out->push_back({"/config/sys.ini", 0, Severity::kError, "fatal", "", FatalText(run)});
}

// The key of a reference entry with its numbers folded as DigitsFolded folds
// a file's key: "dlc_<n>:..." -> "dlc_#:...".
std::string FoldedPattern(const std::string& key) {
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key.compare(i, 3, "<n>") == 0) {
            out += '#';
            i += 2;
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
        }
    }
    return out;
}

// What the reference says of a key of the file that no step read on this
// configuration: the condition it is read under, or the nearest key the
// reference has (a likely typo); empty when it knows neither.
std::string FromReference(keyref::Role role, const std::string& key, Severity* severity) {
    if (const keyref::Entry* e = keys::StartUpEntry(role, key)) {
        if (e->when.empty()) return std::string();
        *severity = Severity::kNote;
        return ": it is read only when " + e->when;
    }
    const std::string folded = DigitsFolded(key);
    const keyref::Entry* best = nullptr;
    size_t bestDistance = 0;
    for (const keyref::Entry& e : keyref::Reference()) {
        size_t d;
        if (e.role != role || keyref::AnyName(e)) continue;
        if (!Near(folded, FoldedPattern(e.key), &d)) continue;
        if (best == nullptr || d < bestDistance) best = &e, bestDistance = d;
    }
    if (best == nullptr) return std::string();
    *severity = best->when.empty() ? Severity::kWarning : Severity::kNote;
    std::string text = "; did you mean " + best->key + "?";
    if (!best->when.empty()) text += " It is read only when " + best->when;
    return text;
}

// A read whose step noted no width, with the width the reference gives its
// member (only a member that keeps the low bits).
Read WithReferenceWidth(const Read& r, const std::map<std::string, keyref::Role>& roles) {
    Read copy = r;
    auto role = roles.find(r.file);
    if (r.width != 0 || role == roles.end()) return copy;
    const keyref::Entry* e = keys::StartUpEntry(role->second, r.key);
    if (e != nullptr && e->store == keyref::Store::kLowBits && e->width > 0 && e->width < 4)
        copy.width = e->width;
    return copy;
}

}  // namespace

const char* SeverityName(Severity s) {
    switch (s) {
        case Severity::kNote:
            return "note";
        case Severity::kWarning:
            return "warning";
        default:
            return "error";
    }
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

void CheckReads(const Run& run, std::map<std::string, IniText>& texts, std::vector<Finding>* out) {
    const std::map<std::string, keyref::Role> roles = keys::FileRoles(run.reads);
    // Keys read per file (lower case), with the step's spelling, in order.
    std::map<std::string, std::map<std::string, const Read*>> readKeys;
    std::set<std::string> startUpFiles;
    for (const Load& l : run.loads)
        if (l.loaded && !l.afterStartUp) startUpFiles.insert(l.file);
    for (const Read& r : run.reads) {
        if (r.file.empty()) continue;
        readKeys[r.file].emplace(Lower(r.key), &r);
    }

    // Unknown keys first: a likely typo takes the place of the missing-key
    // note of the key it stands for.
    std::set<std::pair<std::string, std::string>> explained;  // (file, key) of missing keys
    if (!run.fatal || run.fatalAfterStartUp) {
        for (const std::string& file : startUpFiles) {
            const IniText& t = texts[file];
            const auto& keys = readKeys[file];
            std::set<std::string> folded, sectionsRead;
            // Lists of numbered sections that end at their first gap, by folded section.
            std::map<std::string, const Read*> listEnds;
            for (const auto& [key, read] : keys) {
                const std::string section = key.substr(0, key.find(':'));
                folded.insert(DigitsFolded(key));
                if (read->found) sectionsRead.insert(section);
                if (read->listEnd) listEnds.emplace(DigitsFolded(section), read);
            }
            std::set<std::string> seen;
            for (const IniText::Entry& e : t.entries) {
                if (keys.count(e.key) || !seen.insert(e.key).second) continue;
                // A numbered section after the gap that ends its list: one finding for it.
                const std::string section = e.key.substr(0, e.key.find(':'));
                auto end = listEnds.find(DigitsFolded(section));
                if (end != listEnds.end() && !sectionsRead.count(section)) {
                    if (seen.insert("[" + section + "]").second)
                        out->push_back({file, t.PlaceFor(e.key), Severity::kWarning, "unknown-key",
                                        section,
                                        "no step reads [" + e.section +
                                            "]: the list ends at the first gap, where " +
                                            end->second->key + " is missing"});
                    continue;
                }
                // Another index of a key read by number (Model_<n>, GAMMA_FILE_<n>).
                if (folded.count(DigitsFolded(e.key))) continue;
                // The name a step reads, under another section: the value
                // never reaches the step that wants it.
                const Read* elsewhere = nullptr;
                for (const auto& [key, read] : keys) {
                    if (read->listEnd || Member(key) != Member(e.key)) continue;
                    if (elsewhere == nullptr || (elsewhere->found && !read->found))
                        elsewhere = read;
                }
                if (elsewhere != nullptr) {
                    const std::string section = elsewhere->key.substr(0, elsewhere->key.find(':'));
                    std::string what = "no step reads " + e.shown + " in [" + e.section +
                                       "]; a step reads it in [" + section + "]";
                    if (!elsewhere->found) {
                        explained.emplace(file, Lower(elsewhere->key));
                        what += ", where it is missing" +
                                (elsewhere->fallback.empty()
                                     ? " and takes its default " + DefaultText(*elsewhere)
                                     : ": the step uses " + elsewhere->fallback);
                    } else {
                        what += ", where the file also sets it";
                    }
                    out->push_back({file, e.line, Severity::kWarning, "unknown-key", e.key, what});
                    continue;
                }
                // The nearest key read that the file lacks (a likely typo),
                // else the nearest that it sets.
                const Read* best = nullptr;
                size_t bestDistance = 0;
                for (const auto& [key, read] : keys) {
                    size_t d;
                    if (read->listEnd || !Near(e.key, key, &d)) continue;
                    const bool better = best == nullptr || (best->found && !read->found) ||
                                        (best->found == read->found && d < bestDistance);
                    if (better) best = read, bestDistance = d;
                }
                const std::string unread = "no step reads " + e.shown + " in [" + e.section + "]";
                if (best == nullptr) {
                    Severity severity = Severity::kNote;
                    const auto role = roles.find(file);
                    const std::string known = role == roles.end()
                                                  ? std::string()
                                                  : FromReference(role->second, e.key, &severity);
                    out->push_back({file, e.line, severity, "unknown-key", e.key,
                                    unread + " on this board's configuration" + known});
                    continue;
                }
                // A section misspelt shows in the whole key.
                const std::string meant = Lower(best->key).compare(0, e.key.find(':') + 1, e.key, 0,
                                                                   e.key.find(':') + 1) == 0
                                              ? Member(best->key)
                                              : best->key;
                if (best->found) {
                    out->push_back(
                        {file, e.line, Severity::kNote, "unknown-key", e.key,
                         unread + "; it is close to " + meant + ", which the file also sets"});
                    continue;
                }
                explained.emplace(file, Lower(best->key));
                const std::string instead = best->fallback.empty()
                                                ? " and takes its default " + DefaultText(*best)
                                                : "; the step uses " + best->fallback;
                out->push_back(
                    {file, e.line, Severity::kWarning, "unknown-key", e.key,
                     unread + "; did you mean " + meant + "? That key is missing" + instead});
            }
        }
    }

    std::set<std::pair<std::string, std::string>> reported;
    for (size_t i = 0; i < run.reads.size(); ++i) {
        const Read& r = run.reads[i];
        if (!startUpFiles.count(r.file)) continue;  // module files: their keys are the callers'
        const bool fatalHere = run.fatal && run.last == Run::Last::kRead && run.lastIndex == i;
        if (fatalHere) continue;
        if (!reported.emplace(r.file, Lower(r.key)).second) continue;
        const IniText& t = texts[r.file];
        if (r.found) {
            std::string loss;
            if (r.kind == ini::Kind::kBool && !KnownBoolean(r.value))
                loss = Quoted(r.value) +
                       " is not a boolean the reader knows (y, t, 1 or n, f, 0 "
                       "first); the step takes its default " +
                       DefaultText(r);
            else if (r.kind == ini::Kind::kString && r.listEntries > 0)
                loss = ByteListLoss(r);
            else if (r.kind != ini::Kind::kString && r.kind != ini::Kind::kBool)
                loss = IntLoss(WithReferenceWidth(r, roles));
            if (!loss.empty())
                out->push_back({r.file, t.LineOf(r.key), Severity::kWarning, "value", r.key, loss});
            continue;
        }
        if (r.listEnd || explained.count({r.file, Lower(r.key)})) continue;
        if (!r.fallback.empty())
            out->push_back({r.file, t.PlaceFor(r.key), Severity::kNote, "missing-key", r.key,
                            r.key + " is missing: the step uses " + r.fallback});
        else
            out->push_back({r.file, t.PlaceFor(r.key), Severity::kNote, "missing-key", r.key,
                            r.key + " is missing: the step takes its default " + DefaultText(r)});
    }
    if (run.fatal) ReportFatal(run, texts, out);
}

}  // namespace lint
}  // namespace tool
