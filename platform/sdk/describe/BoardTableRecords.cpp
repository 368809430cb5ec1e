#include "describe/BoardTableRecords.h"

using sdkstub::Json;

Json Describe(const PcModeTimingTable_t& r) {
    Json j = Json::object();
    SDK_M(j, r, resolution);
    SDK_M(j, r, HFreq);
    SDK_M(j, r, VFreq);
    SDK_M(j, r, HStart);
    SDK_M(j, r, VStart);
    SDK_M(j, r, HTotal);
    SDK_M(j, r, VTotal);
    SDK_M(j, r, VTotalTorance);
    SDK_M(j, r, ADC_phase);
    SDK_M(j, r, u8StatusFlag);
    return j;
}

Json Describe(const stSignalDetectCount& r) {
    Json j = Json::object();
    SDK_M(j, r, u8StableCount);
    SDK_M(j, r, u8UnstableCount);
    return j;
}

Json Describe(const PictureModeCurve_t& r) {
    Json j = Json::object();
    SDK_M(j, r, contrast_curve);
    SDK_M(j, r, brightness_curve);
    SDK_M(j, r, saturation_curve);
    SDK_M(j, r, sharpness_curve);
    SDK_M(j, r, hue_curve);
    return j;
}

Json Describe(const VolumeCurve_t& r) {
    Json j = Json::object();
    SDK_M(j, r, bEnabled);
    SDK_M(j, r, u8Volume_Int);
    SDK_M(j, r, u8Volume_Fra);
    return j;
}

Json Describe(const _VAPI_VIDEO_INPUTSRCTABLE& r) {
    Json j = Json::object();
    SDK_M(j, r, u32PortType);
    SDK_M(j, r, u32Port);
    SDK_M(j, r, u32SubPort);
    return j;
}

Json Describe(const _S_TV_TYPE_INFO& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}

Json Describe(const ScartInfo_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au32Values);
    return j;
}

Json Describe(const DMXConf_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}

Json Describe(const ST_VAPI_VIDEO_ZOOM_INFO& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}

Json Describe(const AudioMux_t& r) {
    Json j = Json::object();
    SDK_M(j, r, u32AudioMux);
    return j;
}

Json Describe(const AudioOutputType_t& r) {
    Json j = Json::object();
    SDK_M(j, r, u32OutputType);
    return j;
}

Json Describe(const AudioDefualtInit_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au32Values);
    return j;
}

Json Describe(const ATVExtDemodInfo_t& r) {
    Json j = Json::object();
    SDK_M(j, r, au8Bytes);
    return j;
}

Json Describe(const TunerPWMInfo& r) {
    Json j = Json::object();
    SDK_M(j, r, u32PWMChannel);
    SDK_M(j, r, u32PeriodPWM);
    SDK_M(j, r, u32DutyPWM);
    SDK_M(j, r, u16DivPWM);
    SDK_M(j, r, u16PWMvalue);
    SDK_M(j, r, bPolPWM);
    return j;
}
