/*
 * Traces the members of record arguments in SDK calls back to the configuration reads that came
 * before them. ExplainSources walks calls, arguments and members, picks a read by name, and Source
 * turns it into a small JSON object that tells a found key, a fallback or a default apart.
 * SourceText later words such an object as one line, so both must agree on the field names. The
 * link is by name and order alone: it shows the likely origin, not a proven one.
 */
#include "Explain.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace tool {
namespace {

using Json = sdkstub::Json;

// Splits at the first colon: "DLC_0:x.y" gives "x.y". A record prefix or a count in brackets
// stays, so such a key does not match the bare member name.
std::string Member(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

// The member's bits when the number written does not fit them.
int CutWidth(const WatchedRead& r) {
    // Widths of 1 to 3 bytes go on from here, which also keeps the shift below well within 64
    // bits.
    if (r.kind == ini::Kind::kString || r.kind == ini::Kind::kBool || r.width == 0 ||
        r.width >= 4)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(r.value.c_str(), &end, 0);
    if (end == r.value.c_str()) return 0;
    // For width 1 the mask is 0xFF: 300 leaves bit 256 outside it, so 8 is returned, while 255
    // fits and gives 0. A negative number counts as cut whatever its size.
    const unsigned long long mask = (1ull << (8 * r.width)) - 1;
    return v < 0 || (static_cast<unsigned long long>(v) & ~mask) != 0
               ? static_cast<int>(8 * r.width)
               : 0;
}

Json Source(const WatchedRead& r) {
    if (r.found) {
        Json s = {{"file", r.file}, {"line", r.line}, {"key", r.key}, {"written", r.value}};
        if (const int bits = CutWidth(r)) s["width"] = bits;
        return s;
    }
    const std::string where = r.key + " is missing in " + r.file;
    if (!r.fallback.empty()) return Json{{"fallback", where + ": the step uses " + r.fallback}};
    std::string def;
    if (r.kind == ini::Kind::kString)
        def = r.defIsNull ? "none" : "\"" + r.defText + "\"";
    else
        def = std::to_string(r.def);
    return Json{{"default", where + ": the step takes its default " + def}};
}

}  // namespace

Json ExplainSources(const Json& calls, const std::vector<WatchedRead>& reads) {
    Json out = Json::array();
    for (size_t i = 0; i < calls.size(); ++i) {
        Json perArg = Json::array();
        for (const Json& arg : calls[i]["args"]) {
            // The null keeps perArg in step with args, so an index means the same argument in
            // both.
            if (!arg.is_object()) {
                perArg.push_back(nullptr);
                continue;
            }
            Json members = Json::object();
            for (auto it = arg.begin(); it != arg.end(); ++it) {
                const WatchedRead* from = nullptr;
                for (const WatchedRead& r : reads) {
                    // Reads made for later calls are skipped. The loop does not stop at a match,
                    // so the last one in the list wins.
                    if (r.call > i || r.file.empty()) continue;
                    if (strcasecmp(Member(r.key).c_str(), it.key().c_str()) == 0) from = &r;
                }
                members[it.key()] = from != nullptr ? Source(*from) : Json();
            }
            perArg.push_back(std::move(members));
        }
        out.push_back(std::move(perArg));
    }
    return out;
}

std::string SourceText(const Json& s) {
    // The default and fallback forms carry no file or line, so they must be ruled out before those
    // fields are read.
    if (s.is_null()) return "no key of this name read";
    if (s.contains("default")) return "default: " + s["default"].get<std::string>();
    if (s.contains("fallback")) return "fallback: " + s["fallback"].get<std::string>();
    std::string text = s["file"].get<std::string>() + ":" + std::to_string(s["line"].get<int>()) +
                       " " + s["key"].get<std::string>() + " = " + s["written"].dump();
    if (s.contains("width")) text += ", cut to " + std::to_string(s["width"].get<int>()) + " bits";
    return text;
}

}  // namespace tool
