// vapi_syscfg_fetch: tuner routes, EDID, keypad, IR; VelSystem's IR header codes.
#include "describe/BoardIoRecords.h"
#include "sdk/VelSystem.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Config;
using sdkstub::Recorder;

// A route without an entry in routeModes gets defaultRouteMode. The setting is an int, and the
// cast keeps its low eight bits: 0x104 would be answered as 0x04.
unsigned char vapi_syscfg_fetch::GetRouteTVMode(unsigned char routeIndex) {
    Recorder rec("vapi_syscfg_fetch::GetRouteTVMode");
    rec.Int(routeIndex);
    auto it = Config().routeModes.find(routeIndex);
    int mask = it != Config().routeModes.end() ? it->second : Config().defaultRouteMode;
    return rec.Returns(static_cast<unsigned char>(mask));
}

// A mask outside supportedDtvMasks gets 0. A listed one gets dtvSupportAnswer rather than a fixed
// 1, so a test can also try how callers treat other answers. The whole mask value is looked up,
// not its single bits: with 1 and 2 listed, 3 is not found.
int vapi_syscfg_fetch::IsSupportTheDTVSystemType(unsigned char mask) {
    return Recorder("vapi_syscfg_fetch::IsSupportTheDTVSystemType")
        .Int(mask)
        .Returns(Config().supportedDtvMasks.count(mask) != 0 ? Config().dtvSupportAnswer : 0);
}

// The log holds the table as argument 0 and its length as argument 1; infos must have at least
// count entries.
int vapi_syscfg_fetch::SetHDMIEDIDInfoSet(const HDMI_EDID_Info_t* infos, unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetHDMIEDIDInfoSet")
        .Array(infos, count)
        .Int(count)
        .Returns(1);
}

int vapi_syscfg_fetch::SetVGAEDIDInfo(const VGA_EDID_Info_t* info) {
    return Recorder("vapi_syscfg_fetch::SetVGAEDIDInfo").Record(info).Returns(1);
}

// The header requires the table to outlive the call, so callers must not pass a local array, even
// though this substitute records it during the call.
int vapi_syscfg_fetch::SetKeypadChInfo(const SAR_KpdRegCfg_t* channels, unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetKeypadChInfo")
        .Array(channels, count)
        .Int(count)
        .Returns(1);
}

// Int takes a long long, so the unsigned clock is cast explicitly; ordinary frequencies in hertz
// keep their value.
int vapi_syscfg_fetch::SetIR(PM_IrRegCfg_t* regCfg, unsigned long clockHz) {
    return Recorder("vapi_syscfg_fetch::SetIR")
        .Record(regCfg)
        .Int(static_cast<long long>(clockHz))
        .Returns(1);
}

int vapi_syscfg_fetch::SetIRPowerupKeys(unsigned char option) {
    return Recorder("vapi_syscfg_fetch::SetIRPowerupKeys").Int(option).Returns(1);
}

// The four codes are logged as arguments 0 to 3, both codes of the first pair before those of the
// second. They are all unsigned char, so the compiler would not notice a swap.
int VelSystem::VelmoraIRSetHeaderCode(unsigned char ir1Code0, unsigned char ir1Code1,
                                      unsigned char ir2Code0, unsigned char ir2Code1) {
    return Recorder("VelSystem::VelmoraIRSetHeaderCode")
        .Int(ir1Code0)
        .Int(ir1Code1)
        .Int(ir2Code0)
        .Int(ir2Code1)
        .Returns(1);
}
