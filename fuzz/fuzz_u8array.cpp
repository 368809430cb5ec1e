// iniparser_getU8array on any value and any capacity, held against the
// rules of the byte-list reader read character by character. Input: one
// byte of capacity, then the value text.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SystemInfo.h"

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool NumberChar(char c) { return Digit(c) >= 0 || c == 'x' || c == 'X'; }

// The fatal line the rules end at (0: none) and the bytes they store.
int Reference(const char* p, size_t capacity, std::vector<U8>* out) {
    while (*p == ' ') ++p;
    if (*p != '{') return 1522;
    ++p;
    while (*p == ' ') ++p;
    for (;;) {
        if (*p == '}') return 0;
        if (*p == '\0') return 1635;
        if (*p < '0' || *p > '9') return 1542;
        std::string token;
        int place = 0;
        for (; *p != '\0' && *p != ',' && *p != '}'; ++p) {
            if (*p == ' ') {
                place = 0;
                continue;
            }
            place = NumberChar(*p) ? place + 1 : 0;
            if (*p == 'x' && place >= 4) return 1564;
            if (token.size() == 9) return 1564;  // no byte needs ten characters
            token += *p;
        }
        if (*p == ',') ++p;
        const bool hex = token.size() > 1 && token[1] == 'x';
        unsigned long value = 0;
        for (size_t i = hex ? 2 : 0; i < token.size(); ++i)
            if (Digit(token[i]) >= 0) value = value * (hex ? 16 : 10) + Digit(token[i]);
        if (value > 255 || out->size() >= capacity) return 1618;
        out->push_back(static_cast<U8>(value));
        while (*p == ' ') ++p;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const U16 capacity = data[0];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

    const fuzz::Dictionary d = fuzz::MakeDictionary({{"curve:table", value}});
    // Exactly the capacity, on the heap, so a write past it is caught.
    std::unique_ptr<U8[]> out(new U8[capacity == 0 ? 1 : capacity]);
    int fatal = 0;
    try {
        const VAPI_BOOL ok = iniparser_getU8array(d.get(), "curve:table", capacity, out.get());
        FUZZ_CHECK(ok == 1);  // the key is present: true or a fatal end
    } catch (const fuzz::FatalEnd& e) {
        fatal = e.line;
    }
    std::vector<U8> expected;
    // The dictionary holds the value up to its first NUL.
    FUZZ_CHECK(fatal == Reference(value.c_str(), capacity, &expected));
    if (fatal == 0) {
        expected.resize(capacity, 0);
        FUZZ_CHECK(capacity == 0 || std::memcmp(out.get(), expected.data(), capacity) == 0);
    }
    return 0;
}
