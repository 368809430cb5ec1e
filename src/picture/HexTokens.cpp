#include "picture/HexTokens.h"

#include <cctype>

namespace picture {
namespace {

// The value of each character as a hexadecimal digit, -1 for any other; the
// same sixteen characters in every locale (isxdigit's class is fixed).
struct DigitTable {
    signed char value[256];
    constexpr DigitTable() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                       : -1);
    }
};
constexpr DigitTable kDigits;

int HexDigit(char c) { return kDigits.value[static_cast<unsigned char>(c)]; }

}  // namespace

bool ScanHex(std::string_view token, U32* value) {
    // The usual item, nothing but up to eight digits, in one step: no blank,
    // sign or prefix (an 'x' is no digit) to look for, and no overflow.
    if (!token.empty() && token.size() <= 8) {
        U32 v = 0;
        size_t n = 0;
        for (int d; n < token.size() && (d = HexDigit(token[n])) >= 0; ++n)
            v = v * 16 + static_cast<U32>(d);
        if (n == token.size()) {
            *value = v;
            return true;
        }
    }
    size_t i = 0;
    // Printable ASCII other than the blank is no space in any locale; only
    // the rest asks the locale, as scanf does.
    auto blank = [](unsigned char c) { return (c <= ' ' || c >= 0x7F) && std::isspace(c); };
    while (i < token.size() && blank(static_cast<unsigned char>(token[i]))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // A prefix counts only before a digit: "0x" alone reads as 0, as in scanf.
    if (i + 2 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X') &&
        HexDigit(token[i + 2]) >= 0)
        i += 2;
    unsigned long long magnitude = 0;
    size_t digits = 0;
    for (int d; i < token.size() && (d = HexDigit(token[i])) >= 0; ++i, ++digits) {
        magnitude = magnitude * 16 + static_cast<unsigned>(d);
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (digits == 0) return false;
    const U32 m = static_cast<U32>(magnitude);
    *value = negative ? static_cast<U32>(0u - m) : m;
    return true;
}

U8 HexSetItem(const char* item) {
    const auto at = [item](size_t i) { return static_cast<unsigned char>(item[i]); };
    size_t i = 0;
    while (std::isspace(at(i))) ++i;
    if (item[i] == '0' && (item[i + 1] == 'x' || item[i + 1] == 'X') && std::isxdigit(at(i + 2)))
        i += 2;
    // Digits beyond the last two change only the bits that are dropped.
    U8 value = 0;
    for (; std::isxdigit(at(i)); ++i) {
        const int c = std::tolower(at(i));
        value = static_cast<U8>(value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10));
    }
    return value;
}

}  // namespace picture
