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

int vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock(const PcModeTimingTable_t* table,
                                                    unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock");
    rec.Array(table, count).Int(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetPcDetectModeCount(const stSignalDetectCount* count) {
    Recorder rec("vapi_syscfg_fetch::SetPcDetectModeCount");
    rec.Record(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetHDMIDetectModeCount(const stSignalDetectCount* count) {
    Recorder rec("vapi_syscfg_fetch::SetHDMIDetectModeCount");
    rec.Record(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetCompDetectModeCount(const stSignalDetectCount* count) {
    Recorder rec("vapi_syscfg_fetch::SetCompDetectModeCount");
    rec.Record(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock(const PictureModeCurve_t* curves) {
    Recorder rec("vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock");
    rec.Record(curves);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag(unsigned char enabled) {
    Recorder rec("vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag");
    rec.Int(enabled);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVolumeCurveCfgBlock(const VolumeCurve_t* curve) {
    Recorder rec("vapi_syscfg_fetch::SetVolumeCurveCfgBlock");
    rec.Record(curve);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVolumeCompensationFlag(unsigned char enabled) {
    Recorder rec("vapi_syscfg_fetch::SetVolumeCompensationFlag");
    rec.Int(enabled);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetTVParam(const _S_TV_TYPE_INFO* info) {
    Recorder rec("vapi_syscfg_fetch::SetTVParam");
    rec.Record(info);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetInputMux(const _VAPI_VIDEO_INPUTSRCTABLE* table, unsigned char count) {
    Recorder rec("vapi_syscfg_fetch::SetInputMux");
    rec.Array(table, count).Int(count);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetScartInfo(const ScartInfo_t* info) {
    Recorder rec("vapi_syscfg_fetch::SetScartInfo");
    rec.Record(info);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVideoInfoCfg(VideoInfo_s kind, unsigned char count,
                                       const ST_VAPI_VIDEO_WINDOW_INFO* table,
                                       unsigned char enabled, unsigned char dotByDot) {
    Recorder rec("vapi_syscfg_fetch::SetVideoInfoCfg");
    rec.Int(kind).Int(count).Array(table, count * kWindowBlockEntries).Int(enabled).Int(dotByDot);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVDCaptureWinMode(EN_VD_CAPTURE_WINDOW_MODE mode) {
    Recorder rec("vapi_syscfg_fetch::SetVDCaptureWinMode");
    rec.Int(mode);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetAudioInputMuxCfg(unsigned char inputCount, unsigned char secondMuxCount,
                                           unsigned char outputCount, const AudioMux_t* inputs,
                                           const AudioMux_t* secondMux,
                                           const AudioOutputType_t* outputs,
                                           const AudioDefualtInit_t* defaults) {
    Recorder rec("vapi_syscfg_fetch::SetAudioInputMuxCfg");
    rec.Int(inputCount).Int(secondMuxCount).Int(outputCount);
    rec.Array(inputs, inputCount).Array(secondMux, secondMuxCount).Array(outputs, outputCount);
    rec.Record(defaults);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetDemuxInfo(const DMXConf_t* conf) {
    Recorder rec("vapi_syscfg_fetch::SetDemuxInfo");
    rec.Record(conf);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetAudioAmpSelect(unsigned char amp) {
    Recorder rec("vapi_syscfg_fetch::SetAudioAmpSelect");
    rec.Int(amp);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVideoMirrorCfg(unsigned char mirror, unsigned char type) {
    Recorder rec("vapi_syscfg_fetch::SetVideoMirrorCfg");
    rec.Int(mirror).Int(type);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::Set3DOverScanCfg(unsigned char enabled) {
    Recorder rec("vapi_syscfg_fetch::Set3DOverScanCfg");
    rec.Int(enabled);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetHbbtvDelayInitFlag(unsigned char enabled) {
    Recorder rec("vapi_syscfg_fetch::SetHbbtvDelayInitFlag");
    rec.Int(enabled);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetHDCPKeyFileName(const char* fileName) {
    Recorder rec("vapi_syscfg_fetch::SetHDCPKeyFileName");
    rec.Text(fileName);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetAMPBinPath(char* path) {
    Recorder rec("vapi_syscfg_fetch::SetAMPBinPath");
    rec.Text(path);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetVideoZoomInfo(VAPI_INPUT_SOURCE_TYPE source,
                                        ST_VAPI_VIDEO_ZOOM_INFO* info) {
    Recorder rec("vapi_syscfg_fetch::SetVideoZoomInfo");
    rec.Int(source).Record(info);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetSAWType(SawArchitecture type) {
    Recorder rec("vapi_syscfg_fetch::SetSAWType");
    rec.Int(type);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetSARChannel(SarChannel channel) {
    Recorder rec("vapi_syscfg_fetch::SetSARChannel");
    rec.Int(channel);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetDemodConfig(unsigned char demod, unsigned char* dspRegInit,
                                      unsigned char* initExt) {
    Recorder rec("vapi_syscfg_fetch::SetDemodConfig");
    rec.Int(demod).Pointer(dspRegInit).Pointer(initExt);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetPanelModPvddInfo(unsigned char first, unsigned char second) {
    Recorder rec("vapi_syscfg_fetch::SetPanelModPvddInfo");
    rec.Int(first).Int(second);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetTunerSelect(unsigned char tuner) {
    Recorder rec("vapi_syscfg_fetch::SetTunerSelect");
    rec.Int(tuner);
    return rec.Returns(1);
}

int vapi_syscfg_fetch::SetATVExtDemodInfo(ATVExtDemodInfo_t* info) {
    Recorder rec("vapi_syscfg_fetch::SetATVExtDemodInfo");
    rec.Record(info);
    return rec.Returns(1);
}
