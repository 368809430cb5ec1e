#include "SysIniBlock.h"

// Constant-initialised, so components reading it before any configuration
// see these initial values whatever the order of static initialisation.
SysIniBlock_t SysIniBlock = {
    nullptr, nullptr,    // gModelName, m_pPanelName
    1,                   // bPQUseDefaultValue
    {},                  // PQBinPathName
    0, 0,                // gammaTableNo, totalGammaTableNo
    255,                 // TunerSelectNo
    0, 0, 0, 0, 0, 0,    // TunerSawType .. MEMCPanelSelect
    0, 0,                // bGammaBinFlags, bDotByDotAble
    0,                   // AVSyncDelay
    0, 0,                // MIRROR_VIDEO, MIRROR_VIDEO_TYPE
    1, 1,                // b3DOverScanEnable, hbbtvDelayInitFlag
    0, 0, 0, 0, 0,       // bUseCustomerScreenMuteColor, u8NoSignalColor, u8FrameColor*
    {},                  // u8Reserved1
    nullptr,             // pHDCPFileName
    {}, {}, {}, {},      // u8Reserved2, BoardName, SoftWareVer, PanelName
    0, 0,                // bOdBinFlags, bTconBinFlags
};
