// JSON text of values that can hold the bytes of INI files, which need not
// be UTF-8: the JSON library refuses such strings (and an uncaught refusal
// ends the program), so every document of the tool is made here.
#pragma once

#include <string>

namespace tool {

// The document: each byte that is not part of valid UTF-8 becomes U+FFFD,
// so that the document stays valid JSON.
template <class Json>
std::string JsonText(const Json& v, int indent = -1) {
    return v.dump(indent, ' ', false, Json::error_handler_t::replace);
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
