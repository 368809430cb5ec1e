// The board's bus, GPIO and watchdog wiring, handed to the SDK before the
// configuration sequence.
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

const I2CDeviceInfo_s kI2CDevices[8] = {
    {5, 0, 0xA4}, {0, 1, 0x74}, {1, 2, 0xF2}, {2, 2, 0xA2},
    {3, 0, 0xD2}, {4, 0, 0x10}, {13, 0, 0xC0}, {19, 0, 0x40},
};

// The board has no hardware I2C bus of its own to describe.
const HWI2CBus_s* const kHWI2CBuses = nullptr;

const SWI2CBus_s kSWI2CBuses[3] = {{78, 77, 60}, {81, 82, 60}, {160, 161, 60}};

const GPIOInfo_s kGPIOs[14] = {
    {2, 0, 9},   {5, 1, 72},  {36, 1, 37}, {68, 0, 38},  {0, 0, 73},   {44, 0, 79},  {26, 0, 159},
    {30, 0, 71}, {69, 1, 10}, {70, 0, 70}, {71, 0, 212}, {72, 0, 209}, {73, 0, 210}, {74, 0, 211},
};

const WDTInfo_t kWatchdog = {{0x01, 0x08, 0x30, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

}  // namespace

VAPI_BOOL SystemInfo::PreSetSystemInfo() {
    SetI2CCfg();
    SetGPIOCfg();
    return 1;
}

VAPI_BOOL SystemInfo::SetI2CCfg() {
    vapi_syscfg_fetch::SetI2CCfg(kI2CDevices, kHWI2CBuses, kSWI2CBuses, 8, 0, 3);
    return 1;
}

VAPI_BOOL SystemInfo::SetGPIOCfg() {
    vapi_syscfg_fetch::SetGPIOCfg(kGPIOs, 14);
    return 1;
}

VAPI_BOOL SystemInfo::SetWDTCfg() {
    vapi_syscfg_fetch::SetWDTCfg(&kWatchdog);
    return 1;
}
