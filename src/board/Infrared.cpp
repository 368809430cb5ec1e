// Infrared remote: the header codes of the two remotes and the receiver's
// register set-up.
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/VelSystem.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// The SDK takes the address; the record is never changed here.
PM_IrRegCfg_t g_irRegCfg = {{
    0x01, 0xBF, 0x01, 0x80, 0x7F, 0xE0, 0x22, 0x02, 0x00, 0x02, 0x20, 0x28,
    0x23, 0x14, 0xEC, 0x94, 0x11, 0x14, 0xEC, 0xC4, 0x09, 0x14, 0xEC, 0x30,
    0x02, 0x23, 0xE2, 0x60, 0x04, 0x14, 0xEC, 0xC0, 0x08, 0x14, 0xEC, 0x00,
}};

const unsigned long kIrClockHz = 12000000;

// Remote 1 (factory) first byte, second byte; remote 2 (user) likewise.
const char* const kHeaderCodeKeys[4] = {
    "IR_HEADER_CODE:IR1HeaderCode0",
    "IR_HEADER_CODE:IR1HeaderCode1",
    "IR_HEADER_CODE:IR2HeaderCode0",
    "IR_HEADER_CODE:IR2HeaderCode1",
};

// A factory boot always answers the factory test remotes.
const int kFactoryHeaderCodes[4] = {0x88, 0x90, 0x08, 0xF7};

}  // namespace

VAPI_BOOL SystemInfo::SetIR() {
    int codes[4];
    for (int i = 0; i < 4; ++i) codes[i] = ini::GetInt(m_pModelIni, kHeaderCodeKeys[i], -1);

    bool setCodes = true;
    if (IsQELFacBoot()) {
        for (int i = 0; i < 4; ++i) codes[i] = kFactoryHeaderCodes[i];
    } else {
        // Without all four codes the receiver keeps its own.
        for (int code : codes)
            if (code == -1) setCodes = false;
    }
    if (setCodes)
        VelSystem::VelmoraIRSetHeaderCode(static_cast<U8>(codes[0]), static_cast<U8>(codes[1]),
                                          static_cast<U8>(codes[2]), static_cast<U8>(codes[3]));
    vapi_syscfg_fetch::SetIR(&g_irRegCfg, kIrClockHz);
    return 1;
}

VAPI_BOOL SystemInfo::SetIRPowerupKeys() {
    vapi_syscfg_fetch::SetIRPowerupKeys(0);
    return 1;
}

void keyref::AddInfraredKeys(std::vector<Entry>* out) {
    for (const char* key : kHeaderCodeKeys)
        out->push_back(Integer(Role::kModel, key, -1)
                           .Into<U8>()
                           .Sdk("VelSystem::VelmoraIRSetHeaderCode; GetFacIrHeadCode0 and the like",
                                "a remote's header code byte")
                           .Missing("-1: without all four the receiver keeps its own codes")
                           .Note("a factory boot uses the factory remotes' codes instead"));
}
