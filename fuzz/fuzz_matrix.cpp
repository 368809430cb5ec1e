// SystemInfo::ParserColorCorrectionMatrix on any text and limit. Input: one
// byte of limit, then the text.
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
    const unsigned char limit = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Exactly limit entries, on the heap, so a write past them is caught.
    std::unique_ptr<short[]> array(new short[limit == 0 ? 1 : limit]);
    try {
        SystemInfo::GetInstance()->ParserColorCorrectionMatrix(array.get(), text.c_str(), limit);
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
