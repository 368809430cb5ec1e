/*
 * Declares how board I/O records are described, one overload per record type.
 */
#pragma once

#include "sdk/BoardIoTypes.h"
#include "sdkstub/Describe.h"

void Describe(const HDMI_EDID_Info_t& r, sdkstub::Value& v);
void Describe(const VGA_EDID_Info_t& r, sdkstub::Value& v);
void Describe(const SAR_KpdRegCfg_t& r, sdkstub::Value& v);
void Describe(const PM_IrRegCfg_t& r, sdkstub::Value& v);
