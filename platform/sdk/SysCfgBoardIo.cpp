// vapi_syscfg_fetch: tuner routes, EDID, keypad, IR; VelSystem's IR header codes.
#include "describe/BoardIoRecords.h"
#include "sdk/VelSystem.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Config;
using sdkstub::Recorder;

unsigned char vapi_syscfg_fetch::GetRouteTVMode(unsigned char routeIndex) {
    Recorder rec("vapi_syscfg_fetch::GetRouteTVMode");
    rec.Int(routeIndex);
    auto it = Config().routeModes.find(routeIndex);
    int mask = it != Config().routeModes.end() ? it->second : Config().defaultRouteMode;
    return rec.Returns(static_cast<unsigned char>(mask));
}

int vapi_syscfg_fetch::IsSupportTheDTVSystemType(unsigned char mask) {
    Recorder rec("vapi_syscfg_fetch::IsSupportTheDTVSystemType");
    rec.Int(mask);
    return rec.Returns(Config().supportedDtvMasks.count(mask) != 0 ? Config().dtvSupportAnswer : 0);
}

int vapi_syscfg_fetch::SetHDMIEDIDInfoSet(const HDMI_EDID_Info_t* infos, unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetHDMIEDIDInfoSet");
    rec.Array(infos, count).Int(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVGAEDIDInfo(const VGA_EDID_Info_t* info) {
    Recorder rec("vapi_syscfg_fetch::SetVGAEDIDInfo");
    rec.Record(info);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetKeypadChInfo(const SAR_KpdRegCfg_t* channels, unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetKeypadChInfo");
    rec.Array(channels, count).Int(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetIR(PM_IrRegCfg_t* regCfg, unsigned long clockHz) {
    Recorder rec("vapi_syscfg_fetch::SetIR");
    rec.Record(regCfg).Int(static_cast<long long>(clockHz));
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetIRPowerupKeys(unsigned char option) {
    Recorder rec("vapi_syscfg_fetch::SetIRPowerupKeys");
    rec.Int(option);
    return rec.Returns(1);
}

int VelSystem::VelmoraIRSetHeaderCode(unsigned char ir1Code0, unsigned char ir1Code1,
                                      unsigned char ir2Code0, unsigned char ir2Code1) {
    Recorder rec("VelSystem::VelmoraIRSetHeaderCode");
    rec.Int(ir1Code0).Int(ir1Code1).Int(ir2Code0).Int(ir2Code1);
    return rec.Returns(1);
}
