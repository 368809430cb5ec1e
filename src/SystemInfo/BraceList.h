// The tokens of a brace list "{a, b, c}" as SystemInfo::ParserStringToArray
// splits it, seen in place: the steps convert them without a string each.
#pragma once

#include <cstring>
#include <string_view>

namespace ini {

// The body lies between the first '{' and the last '}'; a text lacking
// either, or with nothing between them, has none (empty).
inline std::string_view ListBody(const char* text) {
    if (text == nullptr) return {};
    const char* open = std::strchr(text, '{');
    if (open == nullptr) return {};
    const char* close = std::strrchr(open, '}');
    if (close == nullptr || close <= open + 1) return {};
    return std::string_view(open + 1, static_cast<size_t>(close - open - 1));
}

inline bool IsListDelimiter(char c) { return c == ' ' || c == ','; }

// Calls each(token) for every token of the body in order: the runs of
// characters other than space and comma (tabs are no delimiters).
template <typename Each>
void ForEachListToken(std::string_view body, Each each) {
    const char* p = body.data();
    const char* const end = p + body.size();
    for (;;) {
        while (p != end && IsListDelimiter(*p)) ++p;
        if (p == end) return;
        const char* start = p;
        while (p != end && !IsListDelimiter(*p)) ++p;
        each(std::string_view(start, static_cast<size_t>(p - start)));
    }
}

// The first `capacity` tokens of text's list into out; the number of tokens
// the list holds, which may be more.
inline size_t SplitList(const char* text, std::string_view* out, size_t capacity) {
    size_t count = 0;
    ForEachListToken(ListBody(text), [&](std::string_view token) {
        if (count < capacity) out[count] = token;
        ++count;
    });
    return count;
}

}  // namespace ini
