// SystemInfo::LoadOverDriverBinInfo on any overdrive file. The two table
// counts of the header (bytes 32 and 33) are cut to 0..3: every count runs
// the same reader, and the SDK substitute's log of 255 tables of 3 KiB each
// would make one input take a second.
#include <string>

#include "FuzzSupport.h"
#include "SystemInfo.h"
#include "picture/Overdrive.h"
#include "sdkstub/Recorder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sdkstub::Reset();  // the log would grow with every input
    SystemInfo* si = SystemInfo::GetInstance();
    std::string file(reinterpret_cast<const char*>(data), size);
    if (file.size() > 32) file[32] = static_cast<char>(file[32] & 3);
    if (file.size() > 33) file[33] = static_cast<char>(file[33] & 3);
    fuzz::WriteFile("/config/od/any.bin", file);
    const fuzz::Dictionary model = fuzz::MakeDictionary({{"od_bin:od_file", "/config/od/any.bin"}});
    si->m_pModelIni = model.get();
    try {
        FUZZ_CHECK(si->LoadOverDriverBinInfo() == 1);
    } catch (const fuzz::FatalEnd&) {
    }
    si->m_pModelIni = nullptr;
    // The blocks are the SDK's for good; here nothing holds them after the
    // reset, and kept they would fill the memory limit within the run.
    sdkstub::Reset();
    picture::ReleaseOverdriveBlocks();
    return 0;
}
