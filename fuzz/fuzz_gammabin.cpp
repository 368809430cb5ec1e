// SystemInfo::LoadGammaBinInfo on any binary gamma file.
#include <iniparser/dictionary.h>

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
    dictionary* model = dictionary_new(0);
    dictionary_set(model, "gamma_bin", nullptr);
    dictionary_set(model, "gamma_bin:gammabinfiletotle", "1");
    dictionary_set(model, "gamma_bin:gammabinfileindex", "0");
    dictionary_set(model, "gamma_bin:gamma_file_0", "/config/gamma/any.bin");
    si->m_pModelIni = model;
    try {
        FUZZ_CHECK(si->LoadGammaBinInfo() == 1);
    } catch (const fuzz::FatalEnd&) {
    }
    si->m_pModelIni = nullptr;
    dictionary_del(model);
    return 0;
}
