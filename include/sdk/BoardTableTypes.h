// Records of PC modes, curves, audio/video board tables and the tuner front
// end. The SDK defines the meaning of the members that hold plain values;
// the library passes them unchanged.
#pragma once

#include "sdk/VapiTypes.h"
#include "sdk/VideoTypes.h"

// ---- PC (VGA) modes and signal detection ----

// Resolution code of a PC mode; the SDK knows codes 0 to 34.
enum EN_PCMODE_RESOLUTION : U32 {
    E_PCMODE_RESOLUTION_NUM = 35,
};

struct VAPI_PACKED PcModeTimingTable_t {
    EN_PCMODE_RESOLUTION resolution;
    U16 HFreq;
    U16 VFreq;
    U16 HStart;
    U16 VStart;
    U16 HTotal;
    U16 VTotal;
    U16 VTotalTorance;
    U16 ADC_phase;
    U8 u8StatusFlag;
};
static_assert(sizeof(PcModeTimingTable_t) == 21, "PcModeTimingTable_t is 21 bytes");

struct VAPI_PACKED stSignalDetectCount {
    U8 u8StableCount;
    U8 u8UnstableCount;
};
static_assert(sizeof(stSignalDetectCount) == 2, "stSignalDetectCount is 2 bytes");

// ---- picture-mode and volume curves (101 points each) ----

struct VAPI_PACKED PictureModeCurve_t {
    U8 contrast_curve[101];
    U8 brightness_curve[101];
    U8 saturation_curve[101];
    U8 sharpness_curve[101];
    U8 hue_curve[101];
};
static_assert(sizeof(PictureModeCurve_t) == 505, "PictureModeCurve_t is 505 bytes");

struct VAPI_PACKED VolumeCurve_t {
    U8 bEnabled;
    U8 u8Volume_Int[101];
    U8 u8Volume_Fra[101];
};
static_assert(sizeof(VolumeCurve_t) == 203, "VolumeCurve_t is 203 bytes");

// ---- video input, SCART, demux, video windows, zoom ----

// One row per input-source number: port type and two port numbers.
struct VAPI_PACKED _VAPI_VIDEO_INPUTSRCTABLE {
    U32 u32PortType;
    U32 u32Port;
    U32 u32SubPort;
};
static_assert(sizeof(_VAPI_VIDEO_INPUTSRCTABLE) == 12, "_VAPI_VIDEO_INPUTSRCTABLE is 12 bytes");

struct VAPI_PACKED _S_TV_TYPE_INFO {
    U8 au8Bytes[24];
};
static_assert(sizeof(_S_TV_TYPE_INFO) == 24, "_S_TV_TYPE_INFO is 24 bytes");

struct VAPI_PACKED ScartInfo_t {
    U32 au32Values[8];
};
static_assert(sizeof(ScartInfo_t) == 32, "ScartInfo_t is 32 bytes");

struct VAPI_PACKED DMXConf_t {
    U8 au8Bytes[8];
};
static_assert(sizeof(DMXConf_t) == 8, "DMXConf_t is 8 bytes");

struct VAPI_PACKED ST_VAPI_VIDEO_ZOOM_INFO {
    U8 au8Bytes[8];
};
static_assert(sizeof(ST_VAPI_VIDEO_ZOOM_INFO) == 8, "ST_VAPI_VIDEO_ZOOM_INFO is 8 bytes");

// Which capture-window table SetVideoInfoCfg describes.
enum VideoInfo_s : int {
    E_VIDEO_INFO_KIND_0 = 0,
    E_VIDEO_INFO_KIND_1 = 1,
    E_VIDEO_INFO_KIND_2 = 2,
    E_VIDEO_INFO_KIND_3 = 3,
};

enum EN_VD_CAPTURE_WINDOW_MODE : int {
    E_VD_CAPTURE_WINDOW_MODE_2 = 2,
};

// Input-source numbers the library names (the SDK knows 0 to 40; 41 means
// "every other source").
enum VAPI_INPUT_SOURCE_TYPE : int {
    E_VAPI_INPUT_SOURCE_CVBS = 2,
    E_VAPI_INPUT_SOURCE_YPBPR = 16,
    E_VAPI_INPUT_SOURCE_HDMI = 23,
    E_VAPI_INPUT_SOURCE_DTV = 28,
    E_VAPI_INPUT_SOURCE_NUM = 41,
};

// ---- audio ----

struct VAPI_PACKED AudioMux_t {
    U32 u32AudioMux;
};
static_assert(sizeof(AudioMux_t) == 4, "AudioMux_t is 4 bytes");

struct VAPI_PACKED AudioOutputType_t {
    U32 u32OutputType;
};
static_assert(sizeof(AudioOutputType_t) == 4, "AudioOutputType_t is 4 bytes");

struct VAPI_PACKED AudioDefualtInit_t {
    U32 au32Values[3];
};
static_assert(sizeof(AudioDefualtInit_t) == 12, "AudioDefualtInit_t is 12 bytes");

// ---- tuner front end ----

enum SawArchitecture : int {
    E_SAW_ARCHITECTURE_2 = 2,
};

enum SarChannel : int {
    E_SAR_CHANNEL_NONE = 0xFF,
};

struct VAPI_PACKED ATVExtDemodInfo_t {
    U8 au8Bytes[25];
};
static_assert(sizeof(ATVExtDemodInfo_t) == 25, "ATVExtDemodInfo_t is 25 bytes");

// Filled from the model INI for callers that drive the tuner's PWM; the
// first member is the caller's and left untouched.
struct VAPI_PACKED TunerPWMInfo {
    U32 u32PWMChannel;
    U32 u32PeriodPWM;
    U32 u32DutyPWM;
    U16 u16DivPWM;
    U16 u16PWMvalue;
    U8 bPolPWM;
};
static_assert(sizeof(TunerPWMInfo) == 17, "TunerPWMInfo is 17 bytes");
