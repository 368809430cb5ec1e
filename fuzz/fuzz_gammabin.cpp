// SystemInfo::LoadGammaBinInfo on any binary gamma file.
#include "FuzzSupport.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sdkstub::Reset();  // the log would grow with every input
    SystemInfo* si = SystemInfo::GetInstance();
    fuzz::WriteFile("/config/gamma/any.bin", data, size);
    // The path in gamma_file_0 must match the one written above, or the input never reaches the
    // loader.
    const fuzz::Dictionary model = fuzz::MakeDictionary({
        {"gamma_bin:gammabinfiletotle", "1"},
        {"gamma_bin:gammabinfileindex", "0"},
        {"gamma_bin:gamma_file_0", "/config/gamma/any.bin"},
    });
    si->m_pModelIni = model.get();
    try {
        // A load that returns must return 1; a fatal end is the only other accepted outcome.
        FUZZ_CHECK(si->LoadGammaBinInfo() == 1);
    } catch (const fuzz::FatalEnd&) {
    }
    // The instance outlives this call while the dictionary belongs to the local model, so the
    // borrowed pointer is cleared after either outcome.
    si->m_pModelIni = nullptr;
    return 0;
}
