#pragma once

#include "sdk/BoardIoTypes.h"
#include "sdk/SysCfgTypes.h"
#include "sdk/VapiTypes.h"
// Configuration
// Configuration store of the SDK. Records and tables passed by pointer are
// copied during the call, so callers may release them right after.
class vapi_syscfg_fetch {
public:
    // --- core: buses, GPIO, watchdog, EEPROM, CI slots ---
    static int SetI2CCfg(const I2CDeviceInfo_s* devices, const HWI2CBus_s* hwBuses,
                         const SWI2CBus_s* swBuses, unsigned char deviceCount,
                         unsigned char hwBusCount, unsigned char swBusCount);
    static int SetGPIOCfg(const GPIOInfo_s* table, unsigned char count);
    static int SetWDTCfg(const WDTInfo_t* info);
    static int Set_Eeprom_Type(unsigned char type);
    static int SetCISlotCount(unsigned char count);

    // --- picture: panel, gamma, PQ settings, overdrive ---
    static int SetOverDriverBinFlag(bool enabled);

    // --- board: tuner routes, EDID, keypad, IR ---
    // Mask bit (DTV_MASK_*) of the standard configured for a route.
    static unsigned char GetRouteTVMode(unsigned char routeIndex);
    // 1 when the standard of this mask bit is supported.
    static int IsSupportTheDTVSystemType(unsigned char mask);
    static int SetHDMIEDIDInfoSet(const HDMI_EDID_Info_t* infos, unsigned char count);
    static int SetVGAEDIDInfo(const VGA_EDID_Info_t* info);
    // The table is kept by address: it must outlive the call.
    static int SetKeypadChInfo(const SAR_KpdRegCfg_t* channels, unsigned char count);
    static int SetIR(PM_IrRegCfg_t* regCfg, unsigned long clockHz);
    static int SetIRPowerupKeys(unsigned char option);

    // --- board: PC modes, curves, audio/video tables, tuner front end ---
};
