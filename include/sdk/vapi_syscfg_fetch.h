#pragma once

#include "sdk/SysCfgTypes.h"
#include "sdk/VapiTypes.h"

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

    // --- board: PC modes, curves, audio/video tables, tuner front end ---
};
