// Records of the board's inputs the SDK reads: EDID images, keypad SAR
// channels, the IR receiver; and the digital-TV standards of its routes.
#pragma once

#include <stddef.h>

#include "sdk/VapiTypes.h"

// Digital-TV standards. The SDK speaks of them by one-bit masks, whose order
// differs from these values (see the DTV_MASK_* bits).
enum EN_DTV_TYPE {
    E_DTV_TYPE_DVBT = 0,
    E_DTV_TYPE_DVBC = 1,
    E_DTV_TYPE_DVBS = 2,
    E_DTV_TYPE_ATSC = 3,
    E_DTV_TYPE_DVBT2 = 4,
    E_DTV_TYPE_DTMB = 5,
    E_DTV_TYPE_DVBS2 = 6,
    E_DTV_TYPE_ISDB = 7,
};

// SDK mask bit of each standard (GetRouteTVMode, IsSupportTheDTVSystemType).
enum {
    DTV_MASK_DVBT = 0x01,
    DTV_MASK_DVBC = 0x02,
    DTV_MASK_DVBS = 0x04,
    DTV_MASK_ATSC = 0x08,
    DTV_MASK_ISDB = 0x10,
    DTV_MASK_DVBT2 = 0x20,
    DTV_MASK_DVBS2 = 0x40,
    DTV_MASK_DTMB = 0x80,
};

// EDID of one HDMI input: a base block and one extension block.
struct VAPI_PACKED HDMI_EDID_Info_t {
    U8 bEDIDEnabled;
    U8 bUseDefaultValue;
    U8 u8EDIDData[256];
    U8 bCECEnabled;
    U16 u16CECPhyAddr;
    U8 u8CECPhyAddrIdxL;
    U8 u8CECPhyAddrIdxH;
};
static_assert(sizeof(HDMI_EDID_Info_t) == 263, "HDMI_EDID_Info_t is 263 bytes");
static_assert(offsetof(HDMI_EDID_Info_t, bCECEnabled) == 258, "CEC flag follows the EDID bytes");
static_assert(offsetof(HDMI_EDID_Info_t, u16CECPhyAddr) == 259, "no padding before the address");

// EDID of the VGA input: a base block only.
struct VAPI_PACKED VGA_EDID_Info_t {
    U8 bEDIDEnabled;
    U8 bUseDefaultValue;
    U8 u8EDIDData[128];
};
static_assert(sizeof(VGA_EDID_Info_t) == 130, "VGA_EDID_Info_t is 130 bytes");

// One SAR channel of the front-panel keypad: the key driver finds a key by
// comparing the channel's level with the thresholds.
struct VAPI_PACKED SAR_KpdRegCfg_t {
    U8 bEnable;
    U8 u8SARChID;
    U8 u8SARChUpBnd;
    U8 u8SARChLoBnd;
    U8 u8KeyLevelNum;
    U8 u8KeyThreshold[8];
    U8 u8KeyCode[8];
};
static_assert(sizeof(SAR_KpdRegCfg_t) == 21, "SAR_KpdRegCfg_t is 21 bytes");

// Register set-up of the IR receiver; its layout belongs to the SDK's
// power-management driver.
struct VAPI_PACKED PM_IrRegCfg_t {
    U8 au8Bytes[36];
};
static_assert(sizeof(PM_IrRegCfg_t) == 36, "PM_IrRegCfg_t is 36 bytes");
