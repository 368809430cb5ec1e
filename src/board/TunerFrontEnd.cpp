// Tuner front end: SAW filter, SAR channel, demodulator tables, panel module
// supply, tuner selection, the external analogue demodulator and the PWM
// settings of the tuner.
#include <cstdio>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

// Rows 1 to 6 of the initialisation data differ only in bytes 13 and 14.
// clang-format off
#define DMD_INIT_ROW(b13, b14) \
    0x03, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x8D, 0x47, 0x00, 0x00, 0xB1, 0xA2, 0x00, b13, b14, 0x00, 0x05
#define DMD_INIT_EXT_CONF                                                                      \
    {                                                                                          \
        DMD_INIT_ROW(0x00, 0x00), DMD_INIT_ROW(0x00, 0x00), DMD_INIT_ROW(0x00, 0x00),          \
            DMD_INIT_ROW(0x00, 0x00), DMD_INIT_ROW(0x01, 0x01), DMD_INIT_ROW(0x01, 0x00),      \
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0                                  \
    }

// clang-format on
U8 u8BOARD_DMD_DVBT_InitExtConf[119] = DMD_INIT_EXT_CONF;
U8 u8BOARD_DMD_DVBC_InitExtConf[119] = DMD_INIT_EXT_CONF;
// The SDK takes the data from the third row on.
U8* u8BOARD_DMD_DVBT_InitExt = u8BOARD_DMD_DVBT_InitExtConf + 34;
U8* u8BOARD_DMD_DVBC_InitExt = u8BOARD_DMD_DVBC_InitExtConf + 34;
U8 u8BOARD_DVBT_DSPRegInitExt[] = {};
U8 u8BOARD_DVBC_DSPRegInitExt[] = {};

ATVExtDemodInfo_t BOARD_ExtDemodInfo = {{1}};

#undef DMD_INIT_EXT_CONF
#undef DMD_INIT_ROW

namespace {
constexpr unsigned char kDemodDvbt = 0;
constexpr unsigned char kDemodDvbc = 1;
constexpr int kLoadTunerPWMInfoNoModelLine = 5810;
}  // namespace

VAPI_BOOL SystemInfo::SetSAWType() {
    vapi_syscfg_fetch::SetSAWType(static_cast<SawArchitecture>(GetSAWType()));
    return 1;
}

VAPI_BOOL SystemInfo::SetSARChannel() {
    vapi_syscfg_fetch::SetSARChannel(static_cast<SarChannel>(GetSARChannel()));
    return 1;
}

VAPI_BOOL SystemInfo::SetDemodConfig() {
    vapi_syscfg_fetch::SetDemodConfig(kDemodDvbt, nullptr, u8BOARD_DMD_DVBT_InitExt);
    vapi_syscfg_fetch::SetDemodConfig(kDemodDvbc, nullptr, u8BOARD_DMD_DVBC_InitExt);
    return 1;
}

VAPI_BOOL SystemInfo::SetPanelModPvddInfo() {
    vapi_syscfg_fetch::SetPanelModPvddInfo(0, 1);
    return 1;
}

// The SDK gets the raw value, 255 for "not configured"; GetTunerSelect maps
// that to tuner 0 for callers.
VAPI_BOOL SystemInfo::SetTunerSelect() {
    vapi_syscfg_fetch::SetTunerSelect(SysIniBlock.TunerSelectNo);
    return 1;
}

VAPI_BOOL SystemInfo::SetATVExtDemodInfo() {
    vapi_syscfg_fetch::SetATVExtDemodInfo(&BOARD_ExtDemodInfo);
    return 1;
}

VAPI_BOOL SystemInfo::LoadTunerPWMInfo(TunerPWMInfo* info) {
    if (m_pModelIni == nullptr) {
        // The record's model name is cleared once the record is filled.
        const char* name = SysIniBlock.gModelName != nullptr ? SysIniBlock.gModelName : "(null)";
        std::printf("ERROR: Load %s error.\n", name);
        systeminfo::FatalError("VAPI_BOOL SystemInfo::LoadTunerPWMInfo(TunerPWMInfo*)",
                               kLoadTunerPWMInfoNoModelLine);
    }
    // The section is spelled "Tunner" in the model INI files.
    info->bPolPWM = static_cast<U8>(ini::GetBool(m_pModelIni, "Tunner:bPolPWM", 0));
    info->u16DivPWM = ini::GetIntAs<U16>(m_pModelIni, "Tunner:u16DivPWM", 0);
    info->u16PWMvalue = ini::GetIntAs<U16>(m_pModelIni, "Tunner:u16PWMvalue", 0);
    info->u32PeriodPWM = static_cast<U32>(ini::GetInt(m_pModelIni, "Tunner:u32PeriodPWM", 0));
    info->u32DutyPWM = static_cast<U32>(ini::GetInt(m_pModelIni, "Tunner:u32DutyPWM", 0));
    return 1;
}

void keyref::AddTunerFrontEndKeys(std::vector<Entry>* out) {
    const char kCall[] = "LoadTunerPWMInfo";
    const char kSection[] = "the section is spelled Tunner";
    const char kWhen[] = "a component calls LoadTunerPWMInfo (the start-up reads none of these)";
#define PWM(lookup, name, def)                                \
    out->push_back(lookup(Role::kModel, "Tunner:" #name, def) \
                       .Into<decltype(TunerPWMInfo::name)>()  \
                       .Sdk(kCall, "TunerPWMInfo." #name)     \
                       .When(kWhen)                           \
                       .Note(kSection))
    PWM(Boolean, bPolPWM, 0);
    PWM(Integer, u16DivPWM, 0);
    PWM(Integer, u16PWMvalue, 0);
    PWM(Integer, u32PeriodPWM, 0);
    PWM(Integer, u32DutyPWM, 0);
#undef PWM
}
