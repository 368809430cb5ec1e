// The HDMI and VGA EDID readers on any binary file.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    // Makes the root now, so SYSTEMINFO_ROOT is set before the first GetInstance().
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SystemInfo* si = SystemInfo::GetInstance();
    fuzz::WriteFile("/config/edid/any.bin", data, size);
    // Both readers are pointed at the same file, so one input exercises both.
    const fuzz::Dictionary d = fuzz::MakeDictionary({
        {"hdmi_edid_1:hdmi_edid_file", "/config/edid/any.bin"},
        {"vga_edid:vga_edid_file", "/config/edid/any.bin"},
    });
    try {
        HDMI_EDID_Info_t hdmi;
        std::memset(&hdmi, 0, sizeof hdmi);
        // The size test comes before memcmp, which would otherwise read past the end of a short
        // input. A fatal end here skips the VGA half for this input.
        if (si->LoadHDMIEDIDInfo(&hdmi, d.get(), 0) == 1 && size >= sizeof hdmi.u8EDIDData)
            FUZZ_CHECK(std::memcmp(hdmi.u8EDIDData, data, sizeof hdmi.u8EDIDData) == 0);
        VGA_EDID_Info_t vga;
        std::memset(&vga, 0, sizeof vga);
        if (si->LoadVGAEDIDInfo(&vga, d.get()) == 1 && size >= sizeof vga.u8EDIDData)
            FUZZ_CHECK(std::memcmp(vga.u8EDIDData, data, sizeof vga.u8EDIDData) == 0);
    } catch (const fuzz::FatalEnd&) {
    }
    return 0;
}
