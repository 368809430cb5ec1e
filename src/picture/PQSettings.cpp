// Single picture-quality settings forwarded to the SDK.
#include <cstdio>
#include <cstring>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_pql.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {
// Passes single settings to the SDK, one call per step. SetPQAutoNRParam reads its values from the
// model INI itself, while the other three steps forward fields of SysIniBlock, which must
// therefore be filled before they run.
const char kSetPQAutoNRParam[] = "VAPI_BOOL SystemInfo::SetPQAutoNRParam()";
constexpr int kLineNoModelIni = 1668;
}  // namespace

VAPI_BOOL SystemInfo::SetPQAutoNRParam() {
    if (m_pModelIni == nullptr) {
        // The name may be null as well, and null for %s is undefined, so an empty text takes its
        // place.
        std::printf("ERROR: Load %s error.\n", m_pModelIniName != nullptr ? m_pModelIniName : "");
        systeminfo::FatalError(kSetPQAutoNRParam, kLineNoModelIni);
    }
    // Cleared first: the SDK copies the padding byte too.
    VAPI_AUTO_NR_INIT_PARAM param;
    std::memset(&param, 0, sizeof param);
    // A missing key gives 0. The type named in each call must match the member, as
    // AddPQSettingsKeys takes the documented width from the member itself.
    param.LOW2MID_THR = ini::GetIntAs<U16>(m_pModelIni, "MISC_PQ_NR_CFG:LOW2MID_THR", 0);
    param.MID2LOW_THR = ini::GetIntAs<U16>(m_pModelIni, "MISC_PQ_NR_CFG:MID2LOW_THR", 0);
    param.MID2HIGH_THR = ini::GetIntAs<U16>(m_pModelIni, "MISC_PQ_NR_CFG:MID2HIGH_THR", 0);
    param.HIGH2MID_THR = ini::GetIntAs<U16>(m_pModelIni, "MISC_PQ_NR_CFG:HIGH2MID_THR", 0);
    param.DEBUG_LEVEL = ini::GetIntAs<U8>(m_pModelIni, "MISC_PQ_NR_CFG:DEBUG_LEVEL", 0);
    vapi_syscfg_fetch::SetPQAutoNRParam(&param);
    return 1;
}

// Returns 1 whether or not the folder path was passed on.
VAPI_BOOL SystemInfo::SetPQCustomerMainBinFilePath() {
    // Only 0 selects the customer folder; a missing key leaves all bits set.
    if (SysIniBlock.bPQUseDefaultValue == 0)
        vapi_pql::SetPQCustomerBinFileFolderPath(
            reinterpret_cast<unsigned char*>(SysIniBlock.PQBinPathName));
    return 1;
}

VAPI_BOOL SystemInfo::SetOverDriverBinFlag() {
    // The comparison turns any nonzero flag into true.
    vapi_syscfg_fetch::SetOverDriverBinFlag(SysIniBlock.bOdBinFlags != 0);
    return 1;
}

VAPI_BOOL SystemInfo::SetUseCustomerScreenMuteColorFlag() {
    vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag(SysIniBlock.bUseCustomerScreenMuteColor);
    return 1;
}

void keyref::AddPQSettingsKeys(std::vector<Entry>* out) {
// One name yields the key, the SDK text and, through decltype, the width, so an entry follows the
// struct if a member's type changes.
#define NR(name)                                             \
    out->push_back(                                          \
        Integer(Role::kModel, "MISC_PQ_NR_CFG:" #name, 0)    \
            .Into<decltype(VAPI_AUTO_NR_INIT_PARAM::name)>() \
            .Sdk("vapi_syscfg_fetch::SetPQAutoNRParam", "VAPI_AUTO_NR_INIT_PARAM." #name))
    NR(LOW2MID_THR);
    NR(MID2LOW_THR);
    NR(MID2HIGH_THR);
    NR(HIGH2MID_THR);
    NR(DEBUG_LEVEL);
#undef NR
}
