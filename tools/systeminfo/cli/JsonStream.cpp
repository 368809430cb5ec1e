/*
 * Two writers print one JSON layout, two spaces a level: one walks a Json tree straight to the
 * stream, the other walks the flat item array of a logged value through an OutBuffer.
 * WriteRunDocument drives both and changes over with Flushed(), which empties the buffer first so
 * that the pieces reach the stream in order. In the item array a value's children start right
 * after it, and Value::Next gives the index past them all. The value writers leave the indent of
 * the first line, and the comma or line end after the value, to their caller.
 */
#include "cli/JsonStream.h"

#include <cstdint>

#include "cli/JsonText.h"
#include "cli/OutBuffer.h"

namespace tool {
namespace {

using sdkstub::Item;
using sdkstub::Value;

void Indent(std::FILE* out, int depth) {
    for (int i = 0; i < depth; ++i) std::fputs("  ", out);
}

// Whether the value at items[i] holds a text that is not UTF-8 (after paths).
bool HoldsBadText(const Value& v, size_t i, const PathMap& paths) {
    // Steps item by item through the whole subtree, so texts inside nested records count too. The
    // answer can therefore be true where BytesOf still gives null.
    const sdkstub::ItemSpan items = v.Items();
    for (size_t c = i; c < Value::Next(items, i); ++c)
        if (items[c].type == Item::kText && !IsUtf8(paths.Apply(v.TextOf(items[c])))) return true;
    return false;
}

// The value at items[i] as JSON, for the rare value that needs "_bytes"
// siblings: those are then made as for any tree.
sdkstub::Json ValueJson(const Value& v, size_t i, const PathMap& paths) {
    sdkstub::Json j = v.ToJson(i);
    // The paths are mapped before the hex is made, so a sibling holds the bytes of the text as
    // written, not as logged.
    paths.Apply(j);
    return j;
}

// Declared ahead because WriteValueMember and WriteValue call each other for nested records.
void WriteValue(OutBuffer& out, const Value& v, size_t i, int depth, const PathMap& paths);

// A member holding the value at items[i], its sibling after it as
// WriteJsonMember writes one.
void WriteValueMember(OutBuffer& out, std::string_view name, const Value& v, size_t i, int depth,
                      const PathMap& paths) {
    out.Spaces(2 * static_cast<size_t>(depth));
    // Member names are the tool's and the records' own identifiers: nothing
    // to escape.
    out.Put('"');
    out.Put(name);
    out.Put("\": ");
    WriteValue(out, v, i, depth, paths);
    const Item::Type type = v.Items()[i].type;
    // A record is left out because its members write their own siblings. A list with bad text just
    // inside its records passes this test, but BytesOf then gives null and no sibling follows.
    if ((type == Item::kText || type == Item::kList) && HoldsBadText(v, i, paths)) {
        const sdkstub::Json bytes = BytesOf(ValueJson(v, i, paths));
        if (!bytes.is_null()) {
            out.Put(",\n");
            WriteJsonMember(out.Flushed(), std::string(name) + "_bytes", bytes, depth);
        }
    }
}

// A value of the call log as WriteJson writes the JSON it stands for.
void WriteValue(OutBuffer& out, const Value& v, size_t i, int depth, const PathMap& paths) {
    const sdkstub::ItemSpan items = v.Items();
    const Item& item = items[i];
    switch (item.type) {
        case Item::kNull:
            out.Put("null");
            return;
        case Item::kInt:
            out.Decimal(item.i);
            return;
        case Item::kUnsigned:
            out.Decimal(item.u);
            return;
        case Item::kText:
            // WriteJsonString writes to the stream itself, so the buffered pieces before the text
            // have to go out first.
            WriteJsonString(out.Flushed(), paths.Apply(v.TextOf(item)));
            return;
        case Item::kRecord:
        case Item::kList:
            break;
    }
    const bool record = item.type == Item::kRecord;
    if (item.count == 0) {
        out.Put(record ? "{}" : "[]");
        return;
    }
    out.Put(record ? "{\n" : "[\n");
    const size_t end = Value::Next(items, i);
    // Each step jumps over a whole child. For the list [5, [6, 7]] at index 0 the items are list,
    // 5, list, 6, 7: c takes 1 and 2, then reaches 5, the end.
    for (size_t c = i + 1; c < end; c = Value::Next(items, c)) {
        if (c != i + 1) out.Put(",\n");
        if (record) {
            WriteValueMember(out, items[c].name, v, c, depth + 1, paths);
        } else {
            out.Spaces(2 * static_cast<size_t>(depth + 1));
            WriteValue(out, v, c, depth + 1, paths);
        }
    }
    out.Put('\n');
    out.Spaces(2 * static_cast<size_t>(depth));
    out.Put(record ? '}' : ']');
}

// The "args" member of a call: the list of its arguments, and the sibling
// of the texts among them that are not UTF-8.
void WriteArgs(OutBuffer& out, const std::vector<sdkstub::Arg>& args, const PathMap& paths) {
    out.Put("      \"args\": ");
    bool bad = false;
    for (size_t a = 0; a < args.size(); ++a) {
        out.Put(a == 0 ? "[\n        " : ",\n        ");
        if (args[a].described.Empty()) {
            out.Put("null");
            continue;
        }
        // Depth 4 matches the eight spaces put before each argument; nested lines and the closing
        // bracket are indented from it.
        WriteValue(out, args[a].described, 0, 4, paths);
        bad = bad || HoldsBadText(args[a].described, 0, paths);
    }
    // The loop opens the bracket with the first argument, so with no arguments nothing is open yet
    // and the whole list is written here.
    out.Put(args.empty() ? "[]" : "\n      ]");
    if (!bad) return;
    sdkstub::Json list = sdkstub::Json::array();
    // One entry for each argument, good or bad, keeps the positions of "args_bytes" in step with
    // "args".
    for (const sdkstub::Arg& a : args) list.push_back(ValueJson(a.described, 0, paths));
    const sdkstub::Json bytes = BytesOf(list);
    if (bytes.is_null()) return;  // only records held them: they carry their own
    out.Put(",\n");
    WriteJsonMember(out.Flushed(), "args_bytes", bytes, 3);
}

}  // namespace

// Key, then value, then the siblings of bytes that are not UTF-8
// (cli/JsonText.h has the rule).
void WriteJsonMember(std::FILE* out, const std::string& key, const sdkstub::Json& v, int depth) {
    const bool keyOk = IsUtf8(key);
    const std::string shown = keyOk ? key : Utf8Shown(key);
    Indent(out, depth);
    WriteJsonString(out, shown);
    std::fputs(": ", out);
    WriteJson(out, v, depth);
    const sdkstub::Json bytes = BytesOf(v);
    if (!bytes.is_null()) {
        std::fputs(",\n", out);
        // The recursion stops after one step: the sibling's value is hex digits, or an array of
        // hex, nulls and such arrays, which is UTF-8 and so needs no sibling of its own.
        WriteJsonMember(out, shown + "_bytes", bytes, depth);
    }
    if (!keyOk) {
        std::fputs(",\n", out);
        WriteJsonMember(out, shown + "_key_bytes", HexBytes(key), depth);
    }
}

bool IsUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The number of bytes that must follow the lead. For E2 82 AC the lead E2 gives 2, both
        // others lie in 80 to BF, and p moves on by 3.
        int more;
        unsigned low = 0x80, high = 0xBF;  // bounds of the byte after the lead
        // C0 and C1 match no branch: they could only start overlong forms of ASCII characters.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // E0 and F0 raise the lower bound to keep out overlong forms; ED and F4 cut the upper
            // one to keep out surrogates and values above U+10FFFF.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the string fails here, before p[1] is read: E2 82 at
        // the end leaves 2 bytes, and 2 <= 2.
        if (end - p <= more) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

std::string HexBytes(const std::string& s) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * s.size());
    for (const char c : s) {
        // Where char is signed, a byte from 0x80 up is negative; without the cast it would index
        // outside the table. Byte 0xE9 gives "e9".
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string* bytes) {
    auto digit = [](char c) {
        // Upper-case digits count as bad, since HexBytes writes lower-case ones.
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (hex.size() % 2 != 0) return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        // On this return *bytes keeps the pairs decoded so far, so a caller must not use it after
        // false.
        if (high < 0 || low < 0) return false;
        *bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string Utf8Shown(const std::string& s) {
    if (IsUtf8(s)) return s;
    // The JSON library's own replacement, so that text and sibling agree.
    const std::string text =
        sdkstub::Json(s).dump(-1, ' ', false, sdkstub::Json::error_handler_t::replace);
    // Parsing the dumped text again takes off the quotes and escapes that dump() added, leaving
    // the plain string.
    return sdkstub::Json::parse(text).get<std::string>();
}

void WriteJsonString(std::FILE* out, const std::string& s) {
    if (!IsUtf8(s)) {
        // U+FFFD for each bad byte, as JsonText writes it.
        std::fputs(
            sdkstub::Json(s).dump(-1, ' ', false, sdkstub::Json::error_handler_t::replace).c_str(),
            out);
        // dump() has already written the quotes around the text.
        return;
    }
    std::fputc('"', out);
    size_t plain = 0;  // start of the run not yet written
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const char* escape = nullptr;
        char hex[8];
        switch (c) {
            case '"':
                escape = "\\\"";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '\b':
                escape = "\\b";
                break;
            case '\f':
                escape = "\\f";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            default:
                if (c < 0x20) {
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    escape = hex;
                }
        }
        if (escape == nullptr) continue;
        // Writes the run before the escaped character in one call. For a"b the quote is at 1: "a"
        // goes out, then the escape, plain becomes 2, and "b" follows after the loop.
        std::fwrite(s.data() + plain, 1, i - plain, out);
        std::fputs(escape, out);
        plain = i + 1;
    }
    std::fwrite(s.data() + plain, 1, s.size() - plain, out);
    std::fputc('"', out);
}

void WriteJson(std::FILE* out, const sdkstub::Json& v, int depth) {
    if (v.is_object()) {
        if (v.empty()) {
            std::fputs("{}", out);
            return;
        }
        std::fputs("{\n", out);
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it != v.begin()) std::fputs(",\n", out);
            WriteJsonMember(out, it.key(), *it, depth + 1);
        }
        std::fputc('\n', out);
        Indent(out, depth);
        std::fputc('}', out);
    } else if (v.is_array()) {
        if (v.empty()) {
            std::fputs("[]", out);
            return;
        }
        std::fputs("[\n", out);
        for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0) std::fputs(",\n", out);
            Indent(out, depth + 1);
            // An element has no name to hang a sibling on, so bad text in an array is reported by
            // the member that holds the array.
            WriteJson(out, v[i], depth + 1);
        }
        std::fputc('\n', out);
        Indent(out, depth);
        std::fputc(']', out);
    } else if (v.is_string()) {
        WriteJsonString(out, v.get_ref<const std::string&>());
    } else if (v.is_number_integer() && !v.is_number_unsigned()) {
        // The library counts unsigned numbers as integers too; the second test leaves them to the
        // next branch, where values above the signed range print correctly.
        std::fprintf(out, "%lld", static_cast<long long>(v.get<std::int64_t>()));
    } else if (v.is_number_unsigned()) {
        std::fprintf(out, "%llu", static_cast<unsigned long long>(v.get<std::uint64_t>()));
    } else {
        std::fputs(v.dump().c_str(), out);  // null, true, false, a double
    }
}

void WriteRunDocument(std::FILE* file, const std::vector<sdkstub::Call>& calls,
                      const PathMap& paths, const char* fatalSignature, int fatalLine,
                      const FailingPlace* place, const sdkstub::Json* sources) {
    // What is still gathered at the end is written when out is destroyed on return.
    OutBuffer out(file);
    out.Put("{\n");
    WriteJsonMember(out.Flushed(), "status", fatalSignature != nullptr ? "fatal" : "ok", 1);
    out.Put(",\n  \"calls\": ");
    if (calls.empty()) out.Put("[]");
    for (size_t i = 0; i < calls.size(); ++i) {
        out.Put(i == 0 ? "[\n    {\n" : ",\n    {\n");
        WriteJsonMember(out.Flushed(), "call", calls[i].name, 3);
        out.Put(",\n");
        WriteArgs(out, calls[i].args, paths);
        if (sources != nullptr) {
            out.Put(",\n");
            // A call beyond the end of sources gets null, so the member is there for each call
            // once sources are given.
            WriteJsonMember(out.Flushed(), "sources",
                            i < sources->size() ? (*sources)[i] : sdkstub::Json(), 3);
        }
        out.Put("\n    }");
    }
    if (!calls.empty()) out.Put("\n  ]");
    out.Put(",\n");
    if (fatalSignature != nullptr) {
        const sdkstub::Json fatal = {
            {"signature", fatalSignature},
            {"line", fatalLine},
            {"file", place != nullptr ? sdkstub::Json(place->file) : sdkstub::Json()},
            {"key", place != nullptr && !place->key.empty() ? sdkstub::Json(place->key)
                                                            : sdkstub::Json()}};
        WriteJsonMember(out.Flushed(), "fatal", fatal, 1);
    } else {
        // The member is written as null after a good run too, so readers find the same keys in
        // both cases.
        WriteJsonMember(out.Flushed(), "fatal", nullptr, 1);
    }
    out.Put("\n}\n");
}

}  // namespace tool
