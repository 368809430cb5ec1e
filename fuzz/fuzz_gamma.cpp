// SystemInfo::ParserGammaTable on any text, for each channel, held against a
// plain reading of the rules: the list split with std::string searches and
// each token read with sscanf's %x. Input: one byte choosing the channel,
// then the text.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SystemInfo.h"

namespace {

constexpr int kTooMany = 1846;
constexpr int kBadValue = 1858;

// The fatal line the rules give the text (0: none), and the entries it
// writes into a zeroed channel.
int Reference(const std::string& text, std::vector<unsigned char>* entries) {
    std::vector<std::string> tokens;
    const size_t open = text.find('{'), close = text.rfind('}');
    if (open != std::string::npos && close != std::string::npos && close > open + 1) {
        const std::string body = text.substr(open + 1, close - open - 1);
        for (size_t pos = 0;;) {
            const size_t start = body.find_first_not_of(" ,", pos);
            if (start == std::string::npos) break;
            size_t end = body.find_first_of(" ,", start);
            if (end == std::string::npos) end = body.size();
            tokens.push_back(body.substr(start, end - start));
            pos = end;
        }
    }
    if (tokens.size() > 386) return kTooMany;
    for (size_t i = 0; i < tokens.size(); ++i) {
        unsigned value = 0;
        // %x is undefined past 32 bits; the parser refuses such a number.
        const char* t = tokens[i].c_str();
        while (std::isspace(static_cast<unsigned char>(*t))) ++t;
        if (*t == '+' || *t == '-') ++t;
        errno = 0;
        const unsigned long long magnitude =
            std::isxdigit(static_cast<unsigned char>(*t)) ? std::strtoull(t, nullptr, 16) : 0;
        if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return kBadValue;
        if (std::sscanf(tokens[i].c_str(), "%x", &value) != 1 || value >= 0x100) return kBadValue;
        (*entries)[i] = static_cast<unsigned char>(value);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const unsigned char kChannels[] = {'r', 'g', 'b', 'x'};
    const unsigned char channel = kChannels[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    GAMMA_TABLE_t table;
    std::memset(&table, 0, sizeof table);
    int fatal = 0;
    try {
        SystemInfo::GetInstance()->ParserGammaTable(&table, text.c_str(), channel);
    } catch (const fuzz::FatalEnd& e) {
        fatal = e.line;
    }
    // A NUL ends the text the parser sees.
    std::vector<unsigned char> expected(386, 0);
    const int expectedFatal = Reference(text.c_str(), &expected);
    FUZZ_CHECK(fatal == expectedFatal);
    if (fatal != 0) return 0;
    const unsigned char* got = channel == 'r'   ? table.u8RedTable
                               : channel == 'g' ? table.u8GreenTable
                               : channel == 'b' ? table.u8BlueTable
                                                : nullptr;
    if (got == nullptr) {
        expected.assign(386, 0);
        got = table.u8RedTable;
    }
    FUZZ_CHECK(std::memcmp(got, expected.data(), 386) == 0);
    static const unsigned char kZero[sizeof table] = {};
    // The other channels stay as they were.
    for (const unsigned char* other : {table.u8RedTable, table.u8GreenTable, table.u8BlueTable})
        if (other != got) FUZZ_CHECK(std::memcmp(other, kZero, 386) == 0);
    return 0;
}
