// The kernel command-line factory switches: the field parsers on buffers of
// the sizes their callers use, and the two readers of /proc/cmdline.
// Input: one byte naming the field letter, then the command line.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char field[2] = {static_cast<char>(data[0]), '\0'};
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    SystemInfo* si = SystemInfo::GetInstance();
    try {
        // As the readers hold it: at most 1023 characters in a cleared buffer.
        char buf[1024] = {};
        std::memcpy(buf, line.data(), line.size() < sizeof buf - 1 ? line.size() : sizeof buf - 1);
        if (const char* value = si->FindOutFacATSettingStringInCmdLine("FAC_BOOT=", buf)) {
            FUZZ_CHECK(value > buf && value < buf + sizeof buf);
            char fields[1024] = {};
            std::strncpy(fields, value, sizeof fields - 1);
            char out[1024];
            const int n = si->GetFieldContent(fields, field, out);
            FUZZ_CHECK(n >= 0 && n < static_cast<int>(sizeof out));
            if (n > 0) FUZZ_CHECK(std::strlen(out) <= static_cast<size_t>(n));
        }
        fuzz::WriteFile("/proc/cmdline", line);
        const bool fac = si->IsQELFacBoot();
        const int p = si->GetFactoryTestField_P();
        if (!fac) FUZZ_CHECK(p == 0);
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
