// vapi_system, the flash storage object and the PQ customer objects.
#include <cstring>

#include "sdk/Ivapi_storage_factory_config.h"
#include "sdk/vapi_pql_customer.h"
#include "sdk/vapi_system.h"
#include "sdkstub/Recorder.h"

using sdkstub::Config;
using sdkstub::Recorder;

// A flag listed in compileFlagResults gets its own answer, others get compileFlagResult. A test
// can thus refuse one flag and accept the rest.
int vapi_system::SetCompileFlag(int flag) {
    Recorder rec("vapi_system::SetCompileFlag");
    rec.Int(flag);
    auto it = Config().compileFlagResults.find(flag);
    return rec.Returns(it != Config().compileFlagResults.end() ? it->second
                                                                : Config().compileFlagResult);
}

// With storagePresent off, callers get null and must check for it. The log receives 1 or 0 in
// place of the address.
Ivapi_storage_factory_config* Ivapi_storage_factory_config::GetInstance() {
    static Ivapi_storage_factory_config instance;
    Recorder rec("Ivapi_storage_factory_config::GetInstance");
    rec.Returns(Config().storagePresent ? 1 : 0);
    return Config().storagePresent ? &instance : nullptr;
}

int Ivapi_storage_factory_config::ReadSpiFlash(U32 address, U32 size, U8* buffer) {
    Recorder rec("Ivapi_storage_factory_config::ReadSpiFlash");
    rec.Int(address).Int(size);
    // Failures are counted down per address. With 2 set, the first two reads there return 0 and
    // leave the buffer untouched, and the third succeeds.
    int& failures = Config().flashFailures[address];
    if (failures > 0) {
        --failures;
        return rec.Returns(0);
    }
    // Contents are found by exact start address, not by range. Bytes beyond the stored ones read
    // as 0xFF, like erased flash: 3 stored bytes and size 5 give those 3, then two 0xFF.
    auto it = Config().flash.find(address);
    for (U32 i = 0; i < size; ++i)
        buffer[i] = (it != Config().flash.end() && i < it->second.size()) ? it->second[i] : 0xFF;
    return rec.Returns(1);
}

// Both objects live until the program ends, so callers must not delete them. Any window other than
// 0 gets the sub object.
vapi_pql_customer* vapi_pql_customer::GetInstance(int window) {
    static vapi_pql_customer main_window(0);
    static vapi_pql_customer sub_window(1);
    Recorder rec("vapi_pql_customer::GetInstance");
    rec.Int(window);
    return window == 0 ? &main_window : &sub_window;
}
