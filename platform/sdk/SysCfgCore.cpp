// vapi_syscfg_fetch: buses, GPIO, watchdog, EEPROM type, CI slots.
#include "describe/CoreRecords.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

// The signature puts the three tables first and the three counts after them, and the log keeps
// that order: the devices are argument 0 and their count argument 3.
int vapi_syscfg_fetch::SetI2CCfg(const I2CDeviceInfo_s* devices, const HWI2CBus_s* hwBuses,
                                 const SWI2CBus_s* swBuses, unsigned char deviceCount,
                                 unsigned char hwBusCount, unsigned char swBusCount) {
    Recorder rec("vapi_syscfg_fetch::SetI2CCfg");
    // Each table must be paired with its own count, since the counts alone bound what is read.
    // With 5 devices and 2 hardware buses, a swap would read three entries past the bus table.
    rec.Array(devices, deviceCount).Array(hwBuses, hwBusCount).Array(swBuses, swBusCount);
    rec.Int(deviceCount).Int(hwBusCount).Int(swBusCount);
    return rec.Returns(1);
}

// The length is logged beside the table, so a test can check the number passed as well as the
// entries.
int vapi_syscfg_fetch::SetGPIOCfg(const GPIOInfo_s* table, unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetGPIOCfg").Array(table, count).Int(count).Returns(1);
}

int vapi_syscfg_fetch::SetWDTCfg(const WDTInfo_t* info) {
    return Recorder("vapi_syscfg_fetch::SetWDTCfg").Record(info).Returns(1);
}

int vapi_syscfg_fetch::Set_Eeprom_Type(unsigned char type) {
    return Recorder("vapi_syscfg_fetch::Set_Eeprom_Type").Int(type).Returns(1);
}

int vapi_syscfg_fetch::SetCISlotCount(unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetCISlotCount").Int(count).Returns(1);
}
