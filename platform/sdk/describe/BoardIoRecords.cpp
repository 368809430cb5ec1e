#include "describe/BoardIoRecords.h"

using sdkstub::Json;

Json Describe(const HDMI_EDID_Info_t& r) {
    Json j = Json::object();
    SDK_M(j, r, bEDIDEnabled);
    SDK_M(j, r, bUseDefaultValue);
    SDK_M(j, r, u8EDIDData);
    SDK_M(j, r, bCECEnabled);
    SDK_M(j, r, u16CECPhyAddr);
    SDK_M(j, r, u8CECPhyAddrIdxL);
    SDK_M(j, r, u8CECPhyAddrIdxH);
    return j;
}

Json Describe(const VGA_EDID_Info_t& r) {
    Json j = Json::object();
    SDK_M(j, r, bEDIDEnabled);
    SDK_M(j, r, bUseDefaultValue);
    SDK_M(j, r, u8EDIDData);
    return j;
}

Json Describe(const SAR_KpdRegCfg_t& r) {
    Json j = Json::object();
    SDK_M(j, r, bEnable);
    SDK_M(j, r, u8SARChID);
    SDK_M(j, r, u8SARChUpBnd);
    SDK_M(j, r, u8SARChLoBnd);
    SDK_M(j, r, u8KeyLevelNum);
    SDK_M(j, r, u8KeyThreshold);
    SDK_M(j, r, u8KeyCode);
    return j;
}

Json Describe(const PM_IrRegCfg_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}
