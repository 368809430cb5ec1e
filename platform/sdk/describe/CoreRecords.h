#pragma once

#include "sdk/SysCfgTypes.h"
#include "sdk/VideoTypes.h"
#include "sdkstub/Describe.h"

sdkstub::Json Describe(const I2CDeviceInfo_s& r);
sdkstub::Json Describe(const HWI2CBus_s& r);
sdkstub::Json Describe(const SWI2CBus_s& r);
sdkstub::Json Describe(const GPIOInfo_s& r);
sdkstub::Json Describe(const WDTInfo_t& r);
sdkstub::Json Describe(const ST_VAPI_VIDEO_WINDOW_INFO& r);
