/*
 * Declares the descriptions of the board table records, chosen by overload on the record type.
 * They stand in the global namespace with the records, where argument-dependent lookup can find
 * them from templates inside sdkstub. A new record type needs its own overload here.
 */
#pragma once

#include "sdk/BoardTableTypes.h"
#include "sdkstub/Describe.h"

void Describe(const PcModeTimingTable_t& r, sdkstub::Value& v);
void Describe(const stSignalDetectCount& r, sdkstub::Value& v);
void Describe(const PictureModeCurve_t& r, sdkstub::Value& v);
void Describe(const VolumeCurve_t& r, sdkstub::Value& v);
void Describe(const _VAPI_VIDEO_INPUTSRCTABLE& r, sdkstub::Value& v);
void Describe(const _S_TV_TYPE_INFO& r, sdkstub::Value& v);
void Describe(const ScartInfo_t& r, sdkstub::Value& v);
void Describe(const DMXConf_t& r, sdkstub::Value& v);
void Describe(const ST_VAPI_VIDEO_ZOOM_INFO& r, sdkstub::Value& v);
void Describe(const AudioMux_t& r, sdkstub::Value& v);
void Describe(const AudioOutputType_t& r, sdkstub::Value& v);
void Describe(const AudioDefualtInit_t& r, sdkstub::Value& v);
void Describe(const ATVExtDemodInfo_t& r, sdkstub::Value& v);
void Describe(const TunerPWMInfo& r, sdkstub::Value& v);
