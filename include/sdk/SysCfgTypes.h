// Bus, GPIO and watchdog records handed to the SDK at start-up.
#pragma once

#include "sdk/VapiTypes.h"

struct VAPI_PACKED I2CDeviceInfo_s {
    U32 u32DeviceNum;
    U8 u8BusNum;
    U8 u8SlaveAddr;
};
static_assert(sizeof(I2CDeviceInfo_s) == 6, "I2CDeviceInfo_s is 6 bytes");

// Packed to three bytes, with the speed at offset 1; natural alignment would make it four. No
// check below guards this size.
struct VAPI_PACKED HWI2CBus_s {
    U8 u8Port;
    U16 u16Speed;
};

struct VAPI_PACKED SWI2CBus_s {
    U16 u16PadSCL;
    U16 u16PadSDA;
    U16 u16Delay;
};
static_assert(sizeof(SWI2CBus_s) == 6, "SWI2CBus_s is 6 bytes");

// Packing puts the pad number at offset 5; unpacked, the record would take 12 bytes.
struct VAPI_PACKED GPIOInfo_s {
    U32 u32GpioNum;
    U8 u8Flag;
    U32 u32PadNum;
};
static_assert(sizeof(GPIOInfo_s) == 9, "GPIOInfo_s is 9 bytes");

struct VAPI_PACKED WDTInfo_t {
    U8 au8Bytes[12];
};
static_assert(sizeof(WDTInfo_t) == 12, "WDTInfo_t is 12 bytes");
