/*
 * Describes the board table records for the call log: timings, curves, input and audio routes, and
 * tuner data. Each overload reads its record and adds the members to the Value through SDK_M. A
 * member added to one of these structs has to be added here too if it is to show in the
 * description.
 */
#include "describe/BoardTableRecords.h"

void Describe(const PcModeTimingTable_t& r, sdkstub::Value& v) {
    SDK_M(v, r, resolution);
    SDK_M(v, r, HFreq);
    SDK_M(v, r, VFreq);
    SDK_M(v, r, HStart);
    SDK_M(v, r, VStart);
    SDK_M(v, r, HTotal);
    SDK_M(v, r, VTotal);
    SDK_M(v, r, VTotalTorance);
    SDK_M(v, r, ADC_phase);
    SDK_M(v, r, u8StatusFlag);
}

// Serves the PC, HDMI and Comp setters alike, as they share this record type.
void Describe(const stSignalDetectCount& r, sdkstub::Value& v) {
    SDK_M(v, r, u8StableCount);
    SDK_M(v, r, u8UnstableCount);
}

void Describe(const PictureModeCurve_t& r, sdkstub::Value& v) {
    SDK_M(v, r, contrast_curve);
    SDK_M(v, r, brightness_curve);
    SDK_M(v, r, saturation_curve);
    SDK_M(v, r, sharpness_curve);
    SDK_M(v, r, hue_curve);
}

// The integer and fractional arrays are described separately, not combined into one volume value.
void Describe(const VolumeCurve_t& r, sdkstub::Value& v) {
    SDK_M(v, r, bEnabled);
    SDK_M(v, r, u8Volume_Int);
    SDK_M(v, r, u8Volume_Fra);
}

void Describe(const _VAPI_VIDEO_INPUTSRCTABLE& r, sdkstub::Value& v) {
    SDK_M(v, r, u32PortType);
    SDK_M(v, r, u32Port);
    SDK_M(v, r, u32SubPort);
}

// Single-array records such as this one are described as raw values, so a difference shows by
// position, not by a setting's name.
void Describe(const _S_TV_TYPE_INFO& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }

void Describe(const ScartInfo_t& r, sdkstub::Value& v) { SDK_M(v, r, au32Values); }

void Describe(const DMXConf_t& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }

void Describe(const ST_VAPI_VIDEO_ZOOM_INFO& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }

void Describe(const AudioMux_t& r, sdkstub::Value& v) { SDK_M(v, r, u32AudioMux); }

void Describe(const AudioOutputType_t& r, sdkstub::Value& v) { SDK_M(v, r, u32OutputType); }

void Describe(const AudioDefualtInit_t& r, sdkstub::Value& v) { SDK_M(v, r, au32Values); }

void Describe(const ATVExtDemodInfo_t& r, sdkstub::Value& v) { SDK_M(v, r, au8Bytes); }

void Describe(const TunerPWMInfo& r, sdkstub::Value& v) {
    SDK_M(v, r, u32PWMChannel);
    SDK_M(v, r, u32PeriodPWM);
    SDK_M(v, r, u32DutyPWM);
    SDK_M(v, r, u16DivPWM);
    SDK_M(v, r, u16PWMvalue);
    SDK_M(v, r, bPolPWM);
}
