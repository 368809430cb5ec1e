// iniparser_getU8array on any value and any capacity. Input: one byte of
// capacity, then the value text.
#include <cstring>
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
    const U16 capacity = data[0];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

    const fuzz::Dictionary d = fuzz::MakeDictionary({{"curve:table", value}});
    // Exactly the capacity, on the heap, so a write past it is caught.
    std::unique_ptr<U8[]> out(new U8[capacity == 0 ? 1 : capacity]);
    try {
        const VAPI_BOOL ok = iniparser_getU8array(d.get(), "curve:table", capacity, out.get());
        FUZZ_CHECK(ok == 1);  // the key is present: true or a fatal end
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
