// SystemInfo::ParserStringToArray on any text.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SystemInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string*> tokens;
    try {
        // Not an object method in substance; any instance will do.
        SystemInfo* si = SystemInfo::GetInstance();
        si->ParserStringToArray(text.c_str(), tokens);
    } catch (const fuzz::FatalEnd&) {
    }
    // Tokens are non-empty and free of the delimiters, and all lie between
    // the first '{' and the last '}'.
    const char* c = text.c_str();
    const char* open = std::strchr(c, '{');
    const char* close = std::strrchr(c, '}');
    size_t total = 0;
    for (std::string* t : tokens) {
        FUZZ_CHECK(!t->empty());
        FUZZ_CHECK(t->find_first_of(" ,") == std::string::npos);
        total += t->size();
        delete t;
    }
    if (!tokens.empty()) {
        FUZZ_CHECK(open != nullptr && close != nullptr && close > open);
        FUZZ_CHECK(total <= static_cast<size_t>(close - open - 1));
    }
    return 0;
}
