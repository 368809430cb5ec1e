/*
 * Adds the members of small board and video records to a log value, one SDK_M call each, inside
 * the record item that sdkstub::Put opens before the call and closes after it.
 */
#include "describe/CoreRecords.h"

void Describe(const I2CDeviceInfo_s& r, sdkstub::Value& v) {
    SDK_M(v, r, u32DeviceNum);
    SDK_M(v, r, u8BusNum);
    SDK_M(v, r, u8SlaveAddr);
}

void Describe(const HWI2CBus_s& r, sdkstub::Value& v) {
    SDK_M(v, r, u8Port);
    SDK_M(v, r, u16Speed);
}

void Describe(const SWI2CBus_s& r, sdkstub::Value& v) {
    SDK_M(v, r, u16PadSCL);
    SDK_M(v, r, u16PadSDA);
    SDK_M(v, r, u16Delay);
}

void Describe(const GPIOInfo_s& r, sdkstub::Value& v) {
    SDK_M(v, r, u32GpioNum);
    SDK_M(v, r, u8Flag);
    SDK_M(v, r, u32PadNum);
}

void Describe(const WDTInfo_t& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }

// The macro uses each member's own name as its key, so renaming a member changes the logged JSON.
void Describe(const ST_VAPI_VIDEO_WINDOW_INFO& r, sdkstub::Value& v) {
    SDK_M(v, r, u16H_CapStart);
    SDK_M(v, r, u16V_CapStart);
    SDK_M(v, r, u8HCrop_Left);
    SDK_M(v, r, u8HCrop_Right);
    SDK_M(v, r, u8VCrop_Up);
    SDK_M(v, r, u8VCrop_Down);
}
