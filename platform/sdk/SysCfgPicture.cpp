// vapi_syscfg_fetch: panel, gamma, picture-quality settings, overdrive.
#include "describe/PictureRecords.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

namespace {

// Shared by the four overdrive setters. block is the address of one pointer to count contiguous
// tables, so a single dereference gives the whole array; count 3 reads (*block)[0] to (*block)[2].
// A null block is passed on as a null table, with count and mode still logged. name must be the
// full name of the public method, as Find compares it exactly.
int RecordOverdrive(const char* name, OD_TABLE_t** block, unsigned char count, unsigned char mode) {
    Recorder rec(name);
    rec.Array(block != nullptr ? *block : nullptr, count).Int(count).Int(mode);
    return rec.Returns(1);
}

}  // namespace

int vapi_syscfg_fetch::SetPanelLinkExtType(unsigned short type) {
    return Recorder("vapi_syscfg_fetch::SetPanelLinkExtType").Int(type).Returns(1);
}

// The panel and the backlight are logged as one record each. count is logged as a number and does
// not set how many panels are read.
int vapi_syscfg_fetch::SetPanelInfoCfg(VAPI_PanelType* panel, int count,
                                       unsigned short lvdsConnectType,
                                       PanelBacklightPWMInfo* backlight) {
    return Recorder("vapi_syscfg_fetch::SetPanelInfoCfg")
        .Record(panel)
        .Int(count)
        .Int(lvdsConnectType)
        .Record(backlight)
        .Returns(1);
}

// The path is logged as text before the window, so calls for different windows can be told apart
// by argument 1.
int vapi_syscfg_fetch::SetCustomerPQCfg(char* path, VAPI_PQ_WIN window) {
    return Recorder("vapi_syscfg_fetch::SetCustomerPQCfg").Text(path).Int(window).Returns(1);
}

// The cast matches Int's long long parameter; thresholds up to the largest long long keep their
// value.
int vapi_syscfg_fetch::SetFBLModeThreshold(unsigned long threshold) {
    return Recorder("vapi_syscfg_fetch::SetFBLModeThreshold")
        .Int(static_cast<long long>(threshold))
        .Returns(1);
}

// Unlike the overdrive blocks, the gamma tables lie apart: tables is an array of count pointers,
// and each is followed in turn. Array would misread the pointers themselves as table data.
int vapi_syscfg_fetch::SetGammaTableCfg(GAMMA_TABLE_t** tables, unsigned char count,
                                        unsigned char current) {
    Recorder rec("vapi_syscfg_fetch::SetGammaTableCfg");
    RecordPointedRecords(rec, tables, count);
    // current is logged unchecked, so an index at or beyond count appears in the log as passed.
    rec.Int(count).Int(current);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetPQAutoNRParam(const VAPI_AUTO_NR_INIT_PARAM* param) {
    return Recorder("vapi_syscfg_fetch::SetPQAutoNRParam").Record(param).Returns(1);
}

// The bool is written out as 1 or 0, the same form as the unsigned char flags have in the log.
int vapi_syscfg_fetch::SetOverDriverBinFlag(bool enabled) {
    return Recorder("vapi_syscfg_fetch::SetOverDriverBinFlag").Int(enabled ? 1 : 0).Returns(1);
}

int vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag(unsigned char enabled) {
    return Recorder("vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag").Int(enabled).Returns(1);
}

// This setter and the next three differ only in the name they pass on, which is all that separates
// 2D from 3D and first from second in the log.
int vapi_syscfg_fetch::Set2DOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                               unsigned char mode) {
    return RecordOverdrive("vapi_syscfg_fetch::Set2DOverDriverTableCfg", block, count, mode);
}

int vapi_syscfg_fetch::Set2DSecondOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                                     unsigned char mode) {
    return RecordOverdrive("vapi_syscfg_fetch::Set2DSecondOverDriverTableCfg", block, count, mode);
}

int vapi_syscfg_fetch::Set3DOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                               unsigned char mode) {
    return RecordOverdrive("vapi_syscfg_fetch::Set3DOverDriverTableCfg", block, count, mode);
}

int vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                                     unsigned char mode) {
    return RecordOverdrive("vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg", block, count, mode);
}
