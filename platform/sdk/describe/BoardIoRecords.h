#pragma once

#include "sdk/BoardIoTypes.h"
#include "sdkstub/Describe.h"

sdkstub::Json Describe(const HDMI_EDID_Info_t& r);
sdkstub::Json Describe(const VGA_EDID_Info_t& r);
sdkstub::Json Describe(const SAR_KpdRegCfg_t& r);
sdkstub::Json Describe(const PM_IrRegCfg_t& r);
