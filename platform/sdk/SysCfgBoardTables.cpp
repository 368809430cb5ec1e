// vapi_syscfg_fetch: PC modes, curves, audio/video board tables, tuner front end.
#include "describe/BoardTableRecords.h"
#include "describe/CoreRecords.h"
#include "sdk/vapi_syscfg_fetch.h"
#include "sdkstub/Recorder.h"

using sdkstub::Recorder;

namespace {
// Entries per resolution block of a video window table.
constexpr size_t kWindowBlockEntries = 64;
}  // namespace

// Argument 0 is the table and argument 1 its length, both taken from the same count; the table
// must hold at least that many entries.
int vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock(const PcModeTimingTable_t* table,
                                                    unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock")
        .Array(table, count)
        .Int(count)
        .Returns(1);
}

// This setter and the two after it take the same record type and differ only in the logged name.
// Find compares that name exactly, so each string must stay matched to its own method.
int vapi_syscfg_fetch::SetPcDetectModeCount(const stSignalDetectCount* count) {
    return Recorder("vapi_syscfg_fetch::SetPcDetectModeCount").Record(count).Returns(1);
}

int vapi_syscfg_fetch::SetHDMIDetectModeCount(const stSignalDetectCount* count) {
    return Recorder("vapi_syscfg_fetch::SetHDMIDetectModeCount").Record(count).Returns(1);
}

int vapi_syscfg_fetch::SetCompDetectModeCount(const stSignalDetectCount* count) {
    return Recorder("vapi_syscfg_fetch::SetCompDetectModeCount").Record(count).Returns(1);
}

// One record carries the five curves together, so there is no count to log.
int vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock(const PictureModeCurve_t* curves) {
    return Recorder("vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock").Record(curves).Returns(1);
}

// The flag is logged as passed and not reduced to 0 or 1: a caller's 2 shows up as 2.
int vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag(unsigned char enabled) {
    return Recorder("vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag").Int(enabled).Returns(1);
}

// A single record holds the enable flag and both volume arrays, so a change to any of them shows
// in argument 0.
int vapi_syscfg_fetch::SetVolumeCurveCfgBlock(const VolumeCurve_t* curve) {
    return Recorder("vapi_syscfg_fetch::SetVolumeCurveCfgBlock").Record(curve).Returns(1);
}

int vapi_syscfg_fetch::SetVolumeCompensationFlag(unsigned char enabled) {
    return Recorder("vapi_syscfg_fetch::SetVolumeCompensationFlag").Int(enabled).Returns(1);
}

// The header allows the SDK to keep this pointer, and those of the static tables that follow, so
// callers must pass storage that lives as long as the library, not a local copy.
int vapi_syscfg_fetch::SetTVParam(const _S_TV_TYPE_INFO* info) {
    return Recorder("vapi_syscfg_fetch::SetTVParam").Record(info).Returns(1);
}

// Entry order is kept in the log, so a test can compare the table position by position with the
// board's own.
int vapi_syscfg_fetch::SetInputMux(const _VAPI_VIDEO_INPUTSRCTABLE* table, unsigned char count) {
    return Recorder("vapi_syscfg_fetch::SetInputMux").Array(table, count).Int(count).Returns(1);
}

int vapi_syscfg_fetch::SetScartInfo(const ScartInfo_t* info) {
    return Recorder("vapi_syscfg_fetch::SetScartInfo").Record(info).Returns(1);
}

// count is the number of resolutions, not of entries. Each has a block of 64, so count 3 makes the
// recorder read 192 entries. The product is computed as size_t, so even 255 blocks, 16320 entries,
// do not wrap in the unsigned char.
int vapi_syscfg_fetch::SetVideoInfoCfg(VideoInfo_s kind, unsigned char count,
                                       const ST_VAPI_VIDEO_WINDOW_INFO* table,
                                       unsigned char enabled, unsigned char dotByDot) {
    return Recorder("vapi_syscfg_fetch::SetVideoInfoCfg")
        .Int(kind)
        .Int(count)
        .Array(table, count * kWindowBlockEntries)
        .Int(enabled)
        .Int(dotByDot)
        .Returns(1);
}

// The mode is logged as its number, so a test compares it with the enumerator's value, not with
// its name.
int vapi_syscfg_fetch::SetVDCaptureWinMode(EN_VD_CAPTURE_WINDOW_MODE mode) {
    return Recorder("vapi_syscfg_fetch::SetVDCaptureWinMode").Int(mode).Returns(1);
}

// The log follows the parameter order: the three counts are arguments 0 to 2, the three tables 3
// to 5, and the defaults argument 6.
int vapi_syscfg_fetch::SetAudioInputMuxCfg(unsigned char inputCount, unsigned char secondMuxCount,
                                           unsigned char outputCount, const AudioMux_t* inputs,
                                           const AudioMux_t* secondMux,
                                           const AudioOutputType_t* outputs,
                                           const AudioDefualtInit_t* defaults) {
    Recorder rec("vapi_syscfg_fetch::SetAudioInputMuxCfg");
    rec.Int(inputCount).Int(secondMuxCount).Int(outputCount);
    // Each table is read with its own count. The first two share a type, so swapped counts would
    // compile and read the wrong number of entries: with 8 inputs and 2 second entries, the second
    // table would be read six entries too far.
    rec.Array(inputs, inputCount).Array(secondMux, secondMuxCount).Array(outputs, outputCount);
    rec.Record(defaults);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetDemuxInfo(const DMXConf_t* conf) {
    return Recorder("vapi_syscfg_fetch::SetDemuxInfo").Record(conf).Returns(1);
}

int vapi_syscfg_fetch::SetAudioAmpSelect(unsigned char amp) {
    return Recorder("vapi_syscfg_fetch::SetAudioAmpSelect").Int(amp).Returns(1);
}

// Both values are unsigned char, so only their position tells them apart: mirror is argument 0,
// type argument 1.
int vapi_syscfg_fetch::SetVideoMirrorCfg(unsigned char mirror, unsigned char type) {
    return Recorder("vapi_syscfg_fetch::SetVideoMirrorCfg").Int(mirror).Int(type).Returns(1);
}

int vapi_syscfg_fetch::Set3DOverScanCfg(unsigned char enabled) {
    return Recorder("vapi_syscfg_fetch::Set3DOverScanCfg").Int(enabled).Returns(1);
}

int vapi_syscfg_fetch::SetHbbtvDelayInitFlag(unsigned char enabled) {
    return Recorder("vapi_syscfg_fetch::SetHbbtvDelayInitFlag").Int(enabled).Returns(1);
}

// Text logs a null name as a null argument and an empty one as text of length 0, so the two stay
// distinct in a test.
int vapi_syscfg_fetch::SetHDCPKeyFileName(const char* fileName) {
    return Recorder("vapi_syscfg_fetch::SetHDCPKeyFileName").Text(fileName).Returns(1);
}

int vapi_syscfg_fetch::SetAMPBinPath(char* path) {
    return Recorder("vapi_syscfg_fetch::SetAMPBinPath").Text(path).Returns(1);
}

// The source is argument 0 and its zoom record argument 1. One call covers one source, so several
// sources give several entries under the same name.
int vapi_syscfg_fetch::SetVideoZoomInfo(VAPI_INPUT_SOURCE_TYPE source,
                                        ST_VAPI_VIDEO_ZOOM_INFO* info) {
    return Recorder("vapi_syscfg_fetch::SetVideoZoomInfo").Int(source).Record(info).Returns(1);
}

int vapi_syscfg_fetch::SetSAWType(SawArchitecture type) {
    return Recorder("vapi_syscfg_fetch::SetSAWType").Int(type).Returns(1);
}

int vapi_syscfg_fetch::SetSARChannel(SarChannel channel) {
    return Recorder("vapi_syscfg_fetch::SetSARChannel").Int(channel).Returns(1);
}

// No lengths come with the two byte tables, so their contents cannot be recorded. Only the
// pointers are logged: null stays recognisable as null, any other address is described as
// "<pointer>".
int vapi_syscfg_fetch::SetDemodConfig(unsigned char demod, unsigned char* dspRegInit,
                                      unsigned char* initExt) {
    return Recorder("vapi_syscfg_fetch::SetDemodConfig")
        .Int(demod)
        .Pointer(dspRegInit)
        .Pointer(initExt)
        .Returns(1);
}

// The order of the two bytes in the log is the order of the parameters; first is argument 0.
int vapi_syscfg_fetch::SetPanelModPvddInfo(unsigned char first, unsigned char second) {
    return Recorder("vapi_syscfg_fetch::SetPanelModPvddInfo").Int(first).Int(second).Returns(1);
}

int vapi_syscfg_fetch::SetTunerSelect(unsigned char tuner) {
    return Recorder("vapi_syscfg_fetch::SetTunerSelect").Int(tuner).Returns(1);
}

// The record goes in as one argument, shown through its Describe overload as a byte block.
int vapi_syscfg_fetch::SetATVExtDemodInfo(ATVExtDemodInfo_t* info) {
    return Recorder("vapi_syscfg_fetch::SetATVExtDemodInfo").Record(info).Returns(1);
}
