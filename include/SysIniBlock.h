// The system record: settings of the model INI in a fixed binary layout that
// other components of the set read directly.
#pragma once

#include "SystemInfoExport.h"
#include "sdk/VapiTypes.h"

struct SYSTEMINFO_PACKED SysIniBlock_t {
    char* gModelName;
    char* m_pPanelName;
    U8 bPQUseDefaultValue;
    char PQBinPathName[64];
    S32 gammaTableNo;
    S32 totalGammaTableNo;
    U8 TunerSelectNo;
    U8 TunerSawType;
    U8 AudioAmpSelect;
    U8 PeltaEnable;
    U8 PeltaSelect;
    U8 MEMCPanelEnable;
    U8 MEMCPanelSelect;
    U8 bGammaBinFlags;
    U8 bDotByDotAble;
    S32 AVSyncDelay;
    U8 MIRROR_VIDEO;
    U8 MIRROR_VIDEO_TYPE;
    U8 b3DOverScanEnable;
    U8 hbbtvDelayInitFlag;
    U8 bUseCustomerScreenMuteColor;
    U8 u8NoSignalColor;
    U8 u8FrameColorRU;
    U8 u8FrameColorGY;
    U8 u8FrameColorBV;
    U8 u8Reserved1[7];
    char* pHDCPFileName;
    U8 u8Reserved2[6];
    char BoardName[32];
    char SoftWareVer[32];
    char PanelName[64];
    U8 bOdBinFlags;
    U8 bTconBinFlags;
};
// 238 bytes of values and three pointers (32-bit on the target).
static_assert(sizeof(SysIniBlock_t) == 238 + 3 * sizeof(void*), "SysIniBlock layout");

extern SYSTEMINFO_API SysIniBlock_t SysIniBlock;

// Selects a file of the set for the record version check.
enum IniType {
    E_INI_TYPE_SYSTEM = 0,
    E_INI_TYPE_PANEL = 1,
    E_INI_TYPE_DLC = 2,
    E_INI_TYPE_COLOR_MATRIX = 3,
};
