/*
 * Declares describers in the global namespace, where argument-dependent lookup from sdkstub::Put
 * finds them by the type of the record.
 */
#pragma once

#include "sdk/SysCfgTypes.h"
#include "sdk/VideoTypes.h"
#include "sdkstub/Describe.h"

void Describe(const I2CDeviceInfo_s& r, sdkstub::Value& v);
void Describe(const HWI2CBus_s& r, sdkstub::Value& v);
void Describe(const SWI2CBus_s& r, sdkstub::Value& v);
void Describe(const GPIOInfo_s& r, sdkstub::Value& v);
void Describe(const WDTInfo_t& r, sdkstub::Value& v);
void Describe(const ST_VAPI_VIDEO_WINDOW_INFO& r, sdkstub::Value& v);
