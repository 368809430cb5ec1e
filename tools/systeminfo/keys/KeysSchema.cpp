// One JSON Schema (draft 2020-12) per file role, for editors that validate an
// INI file as the object {"section": {"key": value}}. A value may be the INI
// text (a string) or, where the form is numeric, the number an editor made
// of it. Keys the library does not read are left to lint: the schema says
// what the keys it reads hold.
#include <cctype>
#include <map>

#include "cli/JsonText.h"
#include "keys/KeyFacts.h"
#include "keys/Keys.h"

namespace tool {
namespace keys {
namespace {

// A regular expression of a key name: <n> a decimal number, <...> any name,
// letters of either case (the library does not tell them apart).
std::string NamePattern(const std::string& name) {
    std::string re = "^";
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<') {
            const size_t close = name.find('>', i);
            re += name.compare(i, close - i + 1, "<n>") == 0 ? "[0-9]+" : ".+";
            i = close;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            re += std::string("[") + static_cast<char>(std::toupper(c)) +
                  static_cast<char>(std::tolower(c)) + "]";
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            re += c;
        } else {
            re += std::string("\\") + c;
        }
    }
    return re + "$";
}

bool IsPattern(const std::string& name) { return name.find('<') != std::string::npos; }

const char kIntegerText[] = "^\\s*[-+]?(0[xX][0-9a-fA-F]*|[0-9]+)";
const char kBooleanText[] = "^\\s*[yYtTnNfF01]";
const char kListText[] = "^\\s*\\{";

Json ValueSchema(const keyref::Entry& e) {
    Json s;
    std::string description = std::string(keyref::FormName(e.form));
    const std::string range = RangeText(e);
    if (!range.empty()) description += "; " + range;
    description += ". Missing: " + MissingText(e) + ". Reaches " + e.sdk + ": " + e.member + ".";
    if (!e.when.empty()) description += " Read only when " + e.when + ".";
    if (!e.note.empty()) description += " " + e.note + ".";
    s["description"] = description;
    long long min = 0, max = 0;
    switch (e.form) {
        case keyref::Form::kInteger:
        case keyref::Form::kUnsigned: {
            Json number = {{"type", "integer"}};
            if (MemberRange(e, &min, &max)) {
                number["minimum"] = min;
                number["maximum"] = max;
            }
            s["anyOf"] = {number, {{"type", "string"}, {"pattern", kIntegerText}}};
            if (e.hasDefault) s["default"] = std::stoll(e.def);
            break;
        }
        case keyref::Form::kBoolean:
            s["anyOf"] = {{{"type", "boolean"}},
                          {{"enum", {0, 1}}},
                          {{"type", "string"}, {"pattern", kBooleanText}}};
            if (e.hasDefault && (e.def == "0" || e.def == "1")) s["default"] = std::stoi(e.def);
            break;
        case keyref::Form::kList:
        case keyref::Form::kByteList:
        case keyref::Form::kHexSet:
            s["type"] = "string";
            s["pattern"] = kListText;
            s["examples"] = {ExampleValue(e)};
            break;
        case keyref::Form::kText:
        case keyref::Form::kPath:
            s["type"] = "string";
            if (e.form == keyref::Form::kPath) s["examples"] = {ExampleValue(e)};
            if (e.width != 0) s["maxLength"] = e.width - 1;
            break;
    }
    return s;
}

// The key's value schema into a section's schema. Several lookups of one
// key (a key any component may ask for in its own form): any of them.
void Add(Json* section, const std::string& name, const Json& value, bool anyCase) {
    if (section->is_null()) *section = {{"type", "object"}};
    const bool pattern = anyCase || IsPattern(name);
    Json& slot = (*section)[pattern ? "patternProperties" : "properties"]
                           [pattern ? NamePattern(name) : name];
    if (slot.is_null())
        slot = value;
    else if (slot.contains("oneOfTheLookups"))
        slot["anyOf"].push_back(value);
    else
        slot = {{"oneOfTheLookups", true}, {"anyOf", {slot, value}}};
}

}  // namespace

std::string SchemaText(keyref::Role role) {
    Json sections = Json::object();
    Json sectionPatterns = Json::object();
    std::map<std::string, std::string> spelled;  // lower-case section -> first spelling
    for (const keyref::Entry& e : keyref::Reference()) {
        if (e.role != role) continue;
        const std::string section = e.key.substr(0, e.key.find(':'));
        const std::string name = e.key.substr(e.key.find(':') + 1);
        // A section the reference writes in two spellings is one section.
        std::string lower;
        for (char c : section)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string shown = spelled.emplace(lower, section).first->second;
        const Json value = ValueSchema(e);
        // Names as the reference spells them (for an editor's completion) and
        // in any case (what the library accepts); both say the same.
        Add(&sectionPatterns[NamePattern(shown)], name, value, true);
        if (!IsPattern(shown)) Add(&sections[shown], name, value, false);
    }
    Json schema = {
        {"$schema", "https://json-schema.org/draft/2020-12/schema"},
        {"$id", std::string("https://systeminfo.invalid/schema/") + keyref::RoleName(role) +
                    ".schema.json"},
        {"title", std::string("systeminfo ") + keyref::RoleName(role) + " file"},
        {"description", std::string(keyref::RoleFile(role)) +
                            ". The file as an object of sections, each an object of keys; "
                            "section and key names are not case-sensitive."},
        {"type", "object"},
    };
    if (!sections.empty()) schema["properties"] = sections;
    if (!sectionPatterns.empty()) schema["patternProperties"] = sectionPatterns;
    return JsonText(schema, 2) + "\n";
}

}  // namespace keys
}  // namespace tool
