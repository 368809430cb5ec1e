/*
 * Turns recorded SDK calls into indented text or into one JSON document. PrintCallsText hands each
 * argument to PrintValue, which calls itself for nested records, while RunDocument wraps the same
 * array with a status and the fatal error.
 */
#include "Output.h"

namespace tool {
namespace {

void PrintValue(std::FILE* out, const std::string& indent, const std::string& name,
                const sdkstub::Json& v) {
    if (v.is_object()) {
        std::fprintf(out, "%s%s:\n", indent.c_str(), name.c_str());
        for (auto it = v.begin(); it != v.end(); ++it) PrintValue(out, indent + "  ", it.key(), *it);
    } else if (v.is_array() && !v.empty() && v.front().is_object()) {
        // Elements become blocks named arg0[0], arg0[1] and so on. The first element alone decides
        // this form; empty arrays and arrays of plain values stay on one line.
        for (size_t i = 0; i < v.size(); ++i)
            PrintValue(out, indent, name + "[" + std::to_string(i) + "]", v[i]);
    } else {
        std::fprintf(out, "%s%s = %s\n", indent.c_str(), name.c_str(), v.dump().c_str());
    }
}

}  // namespace

void PrintCallsText(std::FILE* out, const sdkstub::Json& calls) {
    for (const auto& call : calls) {
        std::fprintf(out, "%s\n", call["call"].get<std::string>().c_str());
        const auto& args = call["args"];
        for (size_t i = 0; i < args.size(); ++i)
            PrintValue(out, "  ", "arg" + std::to_string(i), args[i]);
    }
}

sdkstub::Json RunDocument(const sdkstub::Json& calls, const char* fatalSignature, int fatalLine) {
    sdkstub::Json doc = sdkstub::Json::object();
    // A null signature means a normal end, and fatalLine is then ignored.
    doc["status"] = fatalSignature != nullptr ? "fatal" : "ok";
    doc["calls"] = calls;
    if (fatalSignature != nullptr)
        doc["fatal"] = sdkstub::Json{{"signature", fatalSignature}, {"line", fatalLine}};
    else
        doc["fatal"] = nullptr;
    return doc;
}

}  // namespace tool
