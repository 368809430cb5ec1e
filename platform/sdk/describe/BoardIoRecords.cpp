/*
 * Describes the EDID, keypad and IR records member by member for the call log. Each overload adds
 * its members to the Value in the order written here, so a member left out here is absent from the
 * description.
 */
#include "describe/BoardIoRecords.h"

void Describe(const HDMI_EDID_Info_t& r, sdkstub::Value& v) {
    SDK_M(v, r, bEDIDEnabled);
    SDK_M(v, r, bUseDefaultValue);
    SDK_M(v, r, u8EDIDData);
    SDK_M(v, r, bCECEnabled);
    SDK_M(v, r, u16CECPhyAddr);
    SDK_M(v, r, u8CECPhyAddrIdxL);
    SDK_M(v, r, u8CECPhyAddrIdxH);
}

void Describe(const VGA_EDID_Info_t& r, sdkstub::Value& v) {
    SDK_M(v, r, bEDIDEnabled);
    SDK_M(v, r, bUseDefaultValue);
    SDK_M(v, r, u8EDIDData);
}

void Describe(const SAR_KpdRegCfg_t& r, sdkstub::Value& v) {
    SDK_M(v, r, bEnable);
    SDK_M(v, r, u8SARChID);
    SDK_M(v, r, u8SARChUpBnd);
    SDK_M(v, r, u8SARChLoBnd);
    SDK_M(v, r, u8KeyLevelNum);
    SDK_M(v, r, u8KeyThreshold);
    SDK_M(v, r, u8KeyCode);
}

// The register block is described as plain bytes, without naming single settings.
void Describe(const PM_IrRegCfg_t& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }
