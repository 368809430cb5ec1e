#include "cli/Output.h"

#include <algorithm>

#include "cli/JsonText.h"
#include "session/Explain.h"

namespace tool {
namespace {

// Long tables of small records (the video window tables hold hundreds)
// print a record per line; shorter ones a member per line.
constexpr size_t kRecordPerLineFrom = 32;

bool AllScalars(const sdkstub::Json& record) {
    for (const auto& m : record)
        if (m.is_object() || m.is_array()) return false;
    return true;
}

std::string OneLine(const sdkstub::Json& record) {
    std::string text = "{";
    for (auto it = record.begin(); it != record.end(); ++it)
        text += (it == record.begin() ? "" : ", ") + it.key() + " = " + it->dump();
    return text + "}";
}

void PrintValue(std::FILE* out, const std::string& indent, const std::string& name,
                const sdkstub::Json& v, const sdkstub::Json* sources = nullptr) {
    if (v.is_array() && v.size() >= kRecordPerLineFrom && v.front().is_object() &&
        std::all_of(v.begin(), v.end(),
                    [](const sdkstub::Json& r) { return r.is_object() && AllScalars(r); })) {
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf(out, "%s%s[%zu] = %s\n", indent.c_str(), name.c_str(), i,
                         OneLine(v[i]).c_str());
    } else if (v.is_object()) {
        std::fprintf(out, "%s%s:\n", indent.c_str(), name.c_str());
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (sources != nullptr && sources->is_object() && sources->contains(it.key()) &&
                !it->is_object()) {
                std::fprintf(out, "%s  %s = %s  <- %s\n", indent.c_str(), it.key().c_str(),
                             TextValue(*it).c_str(), SourceText((*sources)[it.key()]).c_str());
                continue;
            }
            PrintValue(out, indent + "  ", it.key(), *it);
        }
    } else if (v.is_array() && !v.empty() && v.front().is_object()) {
        for (size_t i = 0; i < v.size(); ++i)
            PrintValue(out, indent, name + "[" + std::to_string(i) + "]", v[i]);
    } else {
        std::fprintf(out, "%s%s = %s\n", indent.c_str(), name.c_str(), TextValue(v).c_str());
    }
}

}  // namespace

void PrintCallsText(std::FILE* out, const sdkstub::Json& calls, const sdkstub::Json* sources) {
    for (size_t c = 0; c < calls.size(); ++c) {
        const auto& call = calls[c];
        std::fprintf(out, "%s\n", call["call"].get<std::string>().c_str());
        const auto& args = call["args"];
        for (size_t i = 0; i < args.size(); ++i) {
            const sdkstub::Json* argSources =
                sources != nullptr && c < sources->size() && i < (*sources)[c].size()
                    ? &(*sources)[c][i]
                    : nullptr;
            PrintValue(out, "  ", "arg" + std::to_string(i), args[i], argSources);
        }
    }
}

sdkstub::Json RunDocument(const sdkstub::Json& calls, const char* fatalSignature, int fatalLine,
                          const FailingPlace* place) {
    sdkstub::Json doc = sdkstub::Json::object();
    doc["status"] = fatalSignature != nullptr ? "fatal" : "ok";
    doc["calls"] = calls;
    if (fatalSignature != nullptr)
        doc["fatal"] = sdkstub::Json{
            {"signature", fatalSignature},
            {"line", fatalLine},
            {"file", place != nullptr ? sdkstub::Json(place->file) : sdkstub::Json()},
            {"key", place != nullptr && !place->key.empty() ? sdkstub::Json(place->key)
                                                            : sdkstub::Json()}};
    else
        doc["fatal"] = nullptr;
    return doc;
}

}  // namespace tool
