// JSON text of values that can hold the bytes of INI files, which need not
// be UTF-8: the JSON library refuses such strings (and an uncaught refusal
// ends the program), so every document of the tool is made here or by the
// stream writer (cli/JsonStream.h), which follow the same rule:
//
// A string that is not UTF-8 is written with U+FFFD for each bad byte, and
// the member holding it gets a sibling "<name>_bytes" right after it with
// the string's exact bytes in hex (two lower-case digits a byte). For a
// member holding an array, "<name>_bytes" is an array as long, with the hex
// of each such string and null for every other element (an array in the
// array gets an array or null, likewise; an object carries its own
// siblings). A key that is not UTF-8 is written with U+FFFD and followed by
// "<key as written>_key_bytes" with its bytes. The documents' keys are the
// tool's own names, so in practice only values carry siblings.
#pragma once

#include <string>
#include <vector>

namespace tool {

// Whether s is UTF-8 as RFC 3629 has it (no overlong forms, no surrogates,
// nothing above U+10FFFF), the text the JSON library writes unchanged.
bool IsUtf8(const std::string& s);
// The bytes of s, two lower-case hex digits each.
std::string HexBytes(const std::string& s);
// The bytes a HexBytes text stands for; false when it is not one.
bool FromHex(const std::string& hex, std::string* bytes);
// s as the documents write it: U+FFFD for the bytes that are not UTF-8.
std::string Utf8Shown(const std::string& s);

// Whether a member holding v needs a "_bytes" sibling: v is a string that is
// not UTF-8, or an array holding one (in arrays within too).
template <class Json>
bool LosesBytes(const Json& v) {
    if (v.is_string()) return !IsUtf8(v.template get_ref<const std::string&>());
    if (!v.is_array()) return false;
    for (const Json& e : v)
        if (LosesBytes(e)) return true;
    return false;
}

// The value of the sibling "<name>_bytes" of a member holding v; null when
// the member needs none.
template <class Json>
Json BytesOf(const Json& v) {
    if (!LosesBytes(v)) return Json();
    if (v.is_string()) return Json(HexBytes(v.template get_ref<const std::string&>()));
    Json mirror = Json::array();
    for (const Json& e : v) mirror.push_back(BytesOf(e));
    return mirror;
}

// Whether v holds a string or key anywhere that is not UTF-8.
template <class Json>
bool NeedsBytes(const Json& v) {
    if (v.is_string()) return !IsUtf8(v.template get_ref<const std::string&>());
    if (v.is_array()) {
        for (const Json& e : v)
            if (NeedsBytes(e)) return true;
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (!IsUtf8(it.key()) || NeedsBytes(*it)) return true;
    }
    return false;
}

// v with the siblings the rule above gives (its strings left as they are).
template <class Json>
Json WithBytes(const Json& v) {
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& e : v) out.push_back(WithBytes(e));
        return out;
    }
    if (!v.is_object()) return v;
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) {
        const bool keyOk = IsUtf8(it.key());
        const std::string key = keyOk ? it.key() : Utf8Shown(it.key());
        out[key] = WithBytes(*it);
        Json bytes = BytesOf(*it);
        if (!bytes.is_null()) out[key + "_bytes"] = std::move(bytes);
        if (!keyOk) out[key + "_key_bytes"] = HexBytes(it.key());
    }
    return out;
}

// The inverse for a document read back (a child's): each string that has a
// "_bytes" sibling gets its bytes again, and the sibling goes.
template <class Json>
void RestoreBytes(Json& v) {
    if (v.is_array()) {
        for (Json& e : v) RestoreBytes(e);
        return;
    }
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it) RestoreBytes(*it);
    // Puts back the bytes of mirror into value; false when they do not fit.
    auto restore = [](Json& value, const Json& mirror, auto& self) -> bool {
        std::string bytes;
        if (mirror.is_null()) return true;
        if (value.is_string() && mirror.is_string()) {
            if (!FromHex(mirror.template get<std::string>(), &bytes) ||
                Utf8Shown(bytes) != value.template get_ref<const std::string&>())
                return false;
            value = bytes;
            return true;
        }
        if (!value.is_array() || !mirror.is_array() || value.size() != mirror.size()) return false;
        for (size_t i = 0; i < value.size(); ++i)
            if (!self(value[i], mirror[i], self)) return false;
        return true;
    };
    std::vector<std::string> done;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& name = it.key();
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, "_bytes") != 0) continue;
        const std::string of = name.substr(0, name.size() - 6);
        if (!v.contains(of)) continue;
        Json copy = v[of];
        if (restore(copy, *it, restore)) {
            v[of] = std::move(copy);
            done.push_back(name);
        }
    }
    for (const std::string& name : done) v.erase(name);
}

// The document, by the rule above.
template <class Json>
std::string JsonText(const Json& v, int indent = -1) {
    return (NeedsBytes(v) ? WithBytes(v) : v)
        .dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A value in a text listing: as JSON, except that a string that is not valid
// UTF-8 is printed with its bytes as they are, between quotes.
template <class Json>
std::string TextValue(const Json& v) {
    try {
        return v.dump();
    } catch (const typename Json::type_error&) {
        if (v.is_string()) return "\"" + v.template get<std::string>() + "\"";
        return JsonText(v);
    }
}

}  // namespace tool
