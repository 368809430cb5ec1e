// vapi_syscfg_fetch: buses, GPIO, watchdog, EEPROM type, CI slots.
#include "describe/CoreRecords.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

int vapi_syscfg_fetch::SetI2CCfg(const I2CDeviceInfo_s* devices, const HWI2CBus_s* hwBuses,
                                 const SWI2CBus_s* swBuses, unsigned char deviceCount,
                                 unsigned char hwBusCount, unsigned char swBusCount) {
    Recorder rec("vapi_syscfg_fetch::SetI2CCfg");
    rec.Array(devices, deviceCount).Array(hwBuses, hwBusCount).Array(swBuses, swBusCount);
    rec.Int(deviceCount).Int(hwBusCount).Int(swBusCount);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetGPIOCfg(const GPIOInfo_s* table, unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetGPIOCfg");
    rec.Array(table, count).Int(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetWDTCfg(const WDTInfo_t* info) {
    Recorder rec("vapi_syscfg_fetch::SetWDTCfg");
    rec.Record(info);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::Set_Eeprom_Type(unsigned char type) {
    Recorder rec("vapi_syscfg_fetch::Set_Eeprom_Type");
    rec.Int(type);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetCISlotCount(unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetCISlotCount");
    rec.Int(count);
    return rec.Returns(1);
}
