// SystemInfo::qelParseHexSetToArray on any text and count. Input: one byte
// of count (0 to 16), then the text.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int count = data[0] % 17;
    // The parser writes into its text: a copy of exactly the text's size.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<unsigned char[]> out(new unsigned char[count == 0 ? 1 : count]);
    try {
        SystemInfo::GetInstance()->qelParseHexSetToArray(&text[0], count, out.get());
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
