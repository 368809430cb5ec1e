/*
 * Turns a loaded dictionary into INI text: keys without a section come first, then one block per
 * section name, and ValueText quotes the values that would not survive being written bare.
 */
#include "IniText.h"

#include <cstring>

namespace {

// The empty case returns first because front() and back() need at least one character.
bool NeedsQuotes(const std::string& v) {
    if (v.empty()) return false;
    if (v.find_first_of(";#") != std::string::npos) return true;
    if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t') return true;
    // A leading quote would be taken as quoting; a trailing backslash as a
    // continuation line.
    return v.front() == '"' || v.front() == '\'' || v.back() == '\\';
}

std::string ValueText(const char* value) {
    std::string v = value != nullptr ? value : "";
    if (!NeedsQuotes(v)) return v;
    // A value holding a double quote is wrapped in single quotes instead, so a"b;c is written as
    // 'a"b;c'.
    char q = v.find('"') == std::string::npos ? '"' : '\'';
    return q + v + q;
}

void AppendEntry(std::string& out, const char* key, const char* value) {
    std::string k = key;
    if (k.size() < 30) k.resize(30, ' ');
    out += k + " = " + ValueText(value) + "\n";
}

}  // namespace

std::string IniToText(const dictionary* d) {
    std::string out;
    if (d == nullptr) return out;
    // Keys that stand before any section are stored as ":key".
    for (int i = 0; i < d->size; ++i) {
        if (d->key[i] != nullptr && d->key[i][0] == ':') AppendEntry(out, d->key[i] + 1, d->val[i]);
    }
    for (int s = 0; s < d->size; ++s) {
        const char* sec = d->key[s];
        if (sec == nullptr || std::strchr(sec, ':') != nullptr) continue;
        out += "\n[" + std::string(sec) + "]\n";
        size_t len = std::strlen(sec);
        for (int i = 0; i < d->size; ++i) {
            const char* k = d->key[i];
            // The colon test keeps longer names out: for section "panel", "panel2:x" matches five
            // characters but has '2' where ':' is needed.
            if (k != nullptr && std::strncmp(k, sec, len) == 0 && k[len] == ':')
                AppendEntry(out, k + len + 1, d->val[i]);
        }
    }
    out += "\n";
    return out;
}
