#include "IniEdit.h"

#include <cctype>
#include <cstring>

#include "IniReader.h"
#include "IniparserCompat.h"

namespace ini {

namespace {

// The key as the dictionary stores it (a lookup lower-cases likewise).
std::string Stored(const char* key) {
    std::string k(key);
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<int>(c)));
    return k;
}

bool Blank(char c) { return std::isspace(static_cast<int>(c)) != 0; }

// A bare value is cut at ';' or '#' and stripped, and one that starts with a
// quote is read as quoted; those are written quoted, with the quote the old
// value used where it can be, else one the value does not hold.
std::string Written(const std::string& value, char oldQuote) {
    const bool bare = !value.empty() && value.find_first_of(";#") == std::string::npos &&
                      !Blank(value.front()) && !Blank(value.back()) && value.front() != '"' &&
                      value.front() != '\'' && value.back() != '\\';
    char q = oldQuote;
    if (q != '\0' && value.find(q) != std::string::npos) q = '\0';
    if (q == '\0' && (bare || value.empty())) return value;
    if (q == '\0') q = value.find('"') == std::string::npos ? '"' : '\'';
    return q + value + q;
}

}  // namespace

bool ReplaceValue(const std::string& text, const char* key, const char* value, std::string* out) {
    Occurrence o;
    if (!FindLast(text.data(), text.size(), Stored(key), &o) || o.section) return false;
    const char first = o.valueEnd > o.valueBegin ? o.text[o.valueBegin] : '\0';
    const char oldQuote = first == '"' || first == '\'' ? first : '\0';
    // The key's lines as one: exactly the old line when it was one.
    *out = text.substr(0, o.begin) + o.text.substr(0, o.valueBegin) + Written(value, oldQuote) +
           o.text.substr(o.valueEnd) + text.substr(o.end);
    return true;
}

bool LoadsAsEdited(const std::string& text, const std::string& edited, const char* key,
                   const char* value) {
    Reading a = Parse(text.data(), text.size(), false);
    Reading b = Parse(edited.data(), edited.size(), false);
    bool same = a.dict != nullptr && b.dict != nullptr && a.dict->n == b.dict->n &&
                a.dict->size == b.dict->size;
    const std::string k = Stored(key);
    bool changed = false;
    for (ssize_t i = 0; same && i < a.dict->size; ++i) {
        const char* ka = a.dict->key[i];
        const char* kb = b.dict->key[i];
        if (ka == nullptr || kb == nullptr) {
            same = ka == kb;
            continue;
        }
        const char* va = a.dict->val[i];
        const char* vb = b.dict->val[i];
        if (std::strcmp(ka, kb) != 0) {
            same = false;
        } else if (k == ka) {
            same = vb != nullptr && std::strcmp(vb, value) == 0;
            changed = true;
        } else {
            same =
                (va == nullptr) == (vb == nullptr) && (va == nullptr || std::strcmp(va, vb) == 0);
        }
    }
    iniparser_freedict(a.dict);
    iniparser_freedict(b.dict);
    return same && changed;
}

}  // namespace ini
