// Single picture-quality settings forwarded to the SDK.
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

VAPI_BOOL SystemInfo::SetOverDriverBinFlag() {
    vapi_syscfg_fetch::SetOverDriverBinFlag(SysIniBlock.bOdBinFlags != 0);
    return 1;
}
