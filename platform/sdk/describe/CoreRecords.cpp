#include "describe/CoreRecords.h"

using sdkstub::Json;

Json Describe(const I2CDeviceInfo_s& r) {
    Json j = Json::object();
    SDK_M(j, r, u32DeviceNum);
    SDK_M(j, r, u8BusNum);
    SDK_M(j, r, u8SlaveAddr);
    return j;
}

Json Describe(const HWI2CBus_s& r) {
    Json j = Json::object();
    SDK_M(j, r, u8Port);
    SDK_M(j, r, u16Speed);
    return j;
}

Json Describe(const SWI2CBus_s& r) {
    Json j = Json::object();
    SDK_M(j, r, u16PadSCL);
    SDK_M(j, r, u16PadSDA);
    SDK_M(j, r, u16Delay);
    return j;
}

Json Describe(const GPIOInfo_s& r) {
    Json j = Json::object();
    SDK_M(j, r, u32GpioNum);
    SDK_M(j, r, u8Flag);
    SDK_M(j, r, u32PadNum);
    return j;
}

Json Describe(const WDTInfo_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}

Json Describe(const ST_VAPI_VIDEO_WINDOW_INFO& r) {
    Json j = Json::object();
    SDK_M(j, r, u16H_CapStart);
    SDK_M(j, r, u16V_CapStart);
    SDK_M(j, r, u8HCrop_Left);
    SDK_M(j, r, u8HCrop_Right);
    SDK_M(j, r, u8VCrop_Up);
    SDK_M(j, r, u8VCrop_Down);
    return j;
}
