// The facts of one reference entry.
#include "keys/KeyFacts.h"

#include <cstdlib>

namespace tool {
namespace keys {
namespace {

// Turns one reference entry into facts for display: the range its member holds, its default, what
// a missing key leads to, sample values, and a JSON object gathering most of these. Numeric
// decides whether a default is treated as a number or as text. InMember and MemberRange model how
// a value fits its member, and the text functions and EntryJson build on them. The functions keep
// no state between calls.
bool Numeric(const keyref::Entry& e) {
    return e.form == keyref::Form::kInteger || e.form == keyref::Form::kUnsigned ||
           e.form == keyref::Form::kBoolean;
}

// The default as the member keeps it (its low bits, read as the member's type).
long long InMember(const keyref::Entry& e, long long v) {
    if (e.store == keyref::Store::kNonZero) return v != 0;
    if (e.store == keyref::Store::kLowestBit) return v & 1;
    // An eight-byte member holds the value whole, and returning here also keeps the shifts below
    // under 64 bits.
    if (e.width == 0 || e.width >= 8) return v;
    const unsigned bits = 8 * e.width;
    unsigned long long low = static_cast<unsigned long long>(v) & ((1ull << bits) - 1);
    // A set top bit means a negative number: 200 in a signed one-byte member has low bits 200, and
    // 200 - 256 gives -56.
    if (e.isSigned && (low >> (bits - 1)) != 0) return static_cast<long long>(low) - (1ll << bits);
    return static_cast<long long>(low);
}

}  // namespace

// Returns false, leaving min and max untouched, where a plain range would not describe the entry.
// The width limit of four bytes keeps each bound within long long, even the unsigned 32-bit
// maximum.
bool MemberRange(const keyref::Entry& e, long long* min, long long* max) {
    // A boolean reads 0 or 1 (else its default) whatever its member.
    if (!Numeric(e) || e.form == keyref::Form::kBoolean || e.width == 0 || e.width > 4 ||
        e.store != keyref::Store::kLowBits)
        return false;
    // A signed width of 2 gives 16 bits, so -32768 to 32767; unsigned, 0 to 65535.
    const unsigned bits = 8 * e.width;
    if (e.isSigned) {
        *min = -(1ll << (bits - 1));
        *max = (1ll << (bits - 1)) - 1;
    } else {
        *min = 0;
        *max = (1ll << bits) - 1;
    }
    return true;
}

// The two special stores are described in words because they have no range; an empty result means
// there is nothing to say.
std::string RangeText(const keyref::Entry& e) {
    if (e.store == keyref::Store::kNonZero) return "stored as 1 when not 0, else 0";
    if (e.store == keyref::Store::kLowestBit) return "only its lowest bit is kept";
    long long min = 0, max = 0;
    if (!MemberRange(e, &min, &max)) return std::string();
    return std::to_string(8 * e.width) + "-bit " + (e.isSigned ? "signed" : "unsigned") +
           " member: " + std::to_string(min) + " to " + std::to_string(max);
}

std::string DefaultText(const keyref::Entry& e) {
    if (!e.hasDefault) return "none (null)";
    if (!Numeric(e)) return e.def.empty() ? "'' (empty)" : "'" + e.def + "'";
    const long long v = std::strtoll(e.def.c_str(), nullptr, 10);
    const long long kept = InMember(e, v);
    // The second number appears just when storing changes the value: a default of 300 in an
    // unsigned one-byte member reads "300 (44 in its 8-bit member)".
    if (kept == v) return e.def;
    return e.def + " (" + std::to_string(kept) + " in its " + std::to_string(8 * e.width) +
           "-bit member)";
}

std::string MissingText(const keyref::Entry& e) {
    std::string text;
    // The order sets the precedence: a fatal end first, then the entry's own text, then the
    // default. An empty fatalWhen counts as missing; a condition that does not begin with
    // "missing" falls through to the next cases.
    if (e.fatalLine != 0 && (e.fatalWhen.empty() || e.fatalWhen.find("missing") == 0))
        text = "fatal (ASSERT FAIL line " + std::to_string(e.fatalLine) + ")";
    else if (!e.missing.empty())
        text = e.missing;
    else if (e.hasDefault)
        text = "the default " + DefaultText(e);
    else
        text = "null: the step goes on without it";
    return text;
}

std::string ExampleValue(const keyref::Entry& e) {
    switch (e.form) {
        case keyref::Form::kInteger:
            return e.isSigned ? "-1, 42, 0x2A" : "42, 0x2A";
        case keyref::Form::kUnsigned:
            return "148500000, 0x8000";
        case keyref::Form::kBoolean:
            return "1, 0, TRUE, no";
        case keyref::Form::kText:
            return "PANEL_NAME";
        case keyref::Form::kPath:
            return "/config/panel/panel.ini";
        case keyref::Form::kList:
            // The base picks the sample: byte values for base 16, names for other lists.
            return e.base == 16 ? "{0x00, 0x1F, 0xFF}" : "{DVBT, DVBC}";
        case keyref::Form::kByteList:
            return "{0, 10, 255}";
        case keyref::Form::kHexSet:
            return "{0x10, 0x2F, 0x4D, 0x71, 0x92, 0xAA, 0xC4, 0xE8}";
    }
    return std::string();
}

Json EntryJson(const keyref::Entry& e) {
    Json j;
    j["file"] = keyref::RoleName(e.role);
    j["key"] = e.key;
    j["form"] = keyref::FormName(e.form);
    // Width 0 means no member size is given, so both fields are null instead of a misleading 0 and
    // false.
    if (e.width != 0) {
        j["width"] = e.width;
        j["signed"] = e.isSigned;
    } else {
        j["width"] = nullptr;
        j["signed"] = nullptr;
    }
    j["stored"] = e.store == keyref::Store::kNonZero     ? "non-zero as 1"
                  : e.store == keyref::Store::kLowestBit ? "lowest bit"
                                                         : "low bits";
    long long min = 0, max = 0;
    // The range is null wherever MemberRange declines, booleans included.
    if (MemberRange(e, &min, &max))
        j["range"] = {{"min", min}, {"max", max}};
    else
        j["range"] = nullptr;
    // A number for the numeric forms, the text otherwise; null: none.
    if (!e.hasDefault)
        j["default"] = nullptr;
    else if (Numeric(e))
        j["default"] = std::strtoll(e.def.c_str(), nullptr, 10);
    else
        j["default"] = e.def;
    j["missing"] = MissingText(e);
    if (e.fatalLine != 0)
        j["fatal"] = {{"line", e.fatalLine},
                      {"when", e.fatalWhen.empty() ? "missing" : e.fatalWhen}};
    else
        j["fatal"] = nullptr;
    j["sdk"] = e.sdk;
    j["member"] = e.member;
    j["when"] = e.when.empty() ? Json() : Json(e.when);
    // From here, items, base, names and note are left out when they do not apply, unlike the
    // fields above, which are present with null; a reader must test for the key itself.
    if (e.entries != 0) j["items"] = e.entries;
    if (e.base != 0) j["base"] = e.base;
    if (e.namesFile) j["names"] = keyref::RoleName(e.named);
    if (!e.note.empty()) j["note"] = e.note;
    return j;
}

}  // namespace keys
}  // namespace tool
