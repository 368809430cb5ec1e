#pragma once

#include "sdk/BoardTableTypes.h"
#include "sdkstub/Describe.h"

sdkstub::Json Describe(const PcModeTimingTable_t& r);
sdkstub::Json Describe(const stSignalDetectCount& r);
sdkstub::Json Describe(const PictureModeCurve_t& r);
sdkstub::Json Describe(const VolumeCurve_t& r);
sdkstub::Json Describe(const _VAPI_VIDEO_INPUTSRCTABLE& r);
sdkstub::Json Describe(const _S_TV_TYPE_INFO& r);
sdkstub::Json Describe(const ScartInfo_t& r);
sdkstub::Json Describe(const DMXConf_t& r);
sdkstub::Json Describe(const ST_VAPI_VIDEO_ZOOM_INFO& r);
sdkstub::Json Describe(const AudioMux_t& r);
sdkstub::Json Describe(const AudioOutputType_t& r);
sdkstub::Json Describe(const AudioDefualtInit_t& r);
sdkstub::Json Describe(const ATVExtDemodInfo_t& r);
sdkstub::Json Describe(const TunerPWMInfo& r);
