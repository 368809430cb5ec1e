// Picture-mode curves of the panel and the volume curve of the model: 101
// one-byte points per curve, mapping the user's 0-100 scale to hardware
// values.
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Reads curves and flags from the panel and model INI dictionaries and hands them to the SDK
// through vapi_syscfg_fetch. The four setters share no state but the two dictionary pointers and
// do not depend on each other's order. Each gathers its values first, makes one SDK call and
// returns 1, so an absent key does not show in the result. AddCurveKeys describes the same keys
// for the key reference and repeats their names and defaults, so a change to a read has to be made
// there too.
constexpr U16 kCurvePoints = 101;
// This number and the next go to FatalError with the method's signature to tell the failures
// apart. They are not positions in this file and do not move with the code.
constexpr int kNoPanelIniLine = 5720;
constexpr int kNoModelIniLine = 5745;

}  // namespace

// "[101]" is part of each key's name in the INI files. An absent curve
// stays all zero.
VAPI_BOOL SystemInfo::SetPictureModeCurve() {
    if (m_pPanelIni == nullptr)
        systeminfo::FatalError("VAPI_BOOL SystemInfo::SetPictureModeCurve()", kNoPanelIniLine);
    // All five curves travel in one record, so each read has to come before the single SDK call
    // below.
    PictureModeCurve_t curves;
    iniparser_getU8array(m_pPanelIni, "picture_mode:contrast_curve[101]", kCurvePoints,
                         curves.contrast_curve);
    iniparser_getU8array(m_pPanelIni, "picture_mode:brightness_curve[101]", kCurvePoints,
                         curves.brightness_curve);
    iniparser_getU8array(m_pPanelIni, "picture_mode:saturation_curve[101]", kCurvePoints,
                         curves.saturation_curve);
    iniparser_getU8array(m_pPanelIni, "picture_mode:sharpness_curve[101]", kCurvePoints,
                         curves.sharpness_curve);
    iniparser_getU8array(m_pPanelIni, "picture_mode:hue_curve[101]", kCurvePoints,
                         curves.hue_curve);
    vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock(&curves);
    return 1;
}

VAPI_BOOL SystemInfo::SetPictureModeUseFacCurveFlag() {
    // The default 0 means an absent key passes 0 to the SDK, unlike VolumeCurve:bEnabled, whose
    // default -1 arrives as 255.
    const int flag = ini::GetBool(m_pPanelIni, "picture_mode:bPictureModeUseFacCurveFlag", 0);
    vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag(static_cast<unsigned char>(flag));
    return 1;
}

VAPI_BOOL SystemInfo::SetVolumeCurve() {
    if (m_pModelIni == nullptr)
        systeminfo::FatalError("VAPI_BOOL SystemInfo::SetVolumeCurve()", kNoModelIniLine);
    VolumeCurve_t curve;
    // Absent or unrecognised: 255, which the SDK tells apart from 0 and 1.
    curve.bEnabled = static_cast<U8>(ini::GetBool(m_pModelIni, "VolumeCurve:bEnabled", -1));
    // Both arrays are read whatever bEnabled holds, so the SDK gets the points along with a 0 or
    // 255 flag as well.
    iniparser_getU8array(m_pModelIni, "VolumeCurve:u8Volume_Int[101]", kCurvePoints,
                         curve.u8Volume_Int);
    iniparser_getU8array(m_pModelIni, "VolumeCurve:u8Volume_Fra[101]", kCurvePoints,
                         curve.u8Volume_Fra);
    vapi_syscfg_fetch::SetVolumeCurveCfgBlock(&curve);
    return 1;
}

VAPI_BOOL SystemInfo::SetVolumeCompensation() {
    const int flag = ini::GetBool(m_pModelIni, "VolumeCompensation:bEnabled", 0);
    vapi_syscfg_fetch::SetVolumeCompensationFlag(static_cast<unsigned char>(flag));
    return 1;
}

void keyref::AddCurveKeys(std::vector<Entry>* out) {
    const std::string format =
        "decimal items up to 255; a value that is not a list, an item "
        "that is not a number or too large, or more than " +
        std::to_string(kCurvePoints) + " items are fatal";
    out->push_back(Boolean(Role::kModel, "VolumeCurve:bEnabled", -1)
                       .Into<U8>()
                       .Sdk("vapi_syscfg_fetch::SetVolumeCurveCfgBlock", "VolumeCurve_t.bEnabled"));
    // The name serves twice: u8Volume_Int gives the key "VolumeCurve:u8Volume_Int[101]" and the
    // SDK member "VolumeCurve_t.u8Volume_Int". The "[101]" is literal text here and in the reads,
    // so changing kCurvePoints alone would not rename the keys.
    for (const char* curve : {"u8Volume_Int", "u8Volume_Fra"})
        out->push_back(
            Text(Role::kModel, std::string("VolumeCurve:") + curve + "[101]", Form::kByteList)
                .Items(kCurvePoints, 10)
                .Sdk("vapi_syscfg_fetch::SetVolumeCurveCfgBlock",
                     std::string("VolumeCurve_t.") + curve)
                .Missing("the curve is all 0")
                .Note(format));
    out->push_back(Boolean(Role::kPanel, "picture_mode:bPictureModeUseFacCurveFlag", 0)
                       .Into<U8>()
                       .Sdk("vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag", "the flag"));
    for (const char* curve :
         {"contrast_curve", "brightness_curve", "saturation_curve", "sharpness_curve", "hue_curve"})
        out->push_back(
            Text(Role::kPanel, std::string("picture_mode:") + curve + "[101]", Form::kByteList)
                .Items(kCurvePoints, 10)
                .Sdk("vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock",
                     std::string("PictureModeCurve_t.") + curve)
                .Missing("the curve is all 0")
                .Note(format));
    out->push_back(Boolean(Role::kModel, "VolumeCompensation:bEnabled", 0)
                       .Into<U8>()
                       .Sdk("vapi_syscfg_fetch::SetVolumeCompensationFlag", "the flag"));
}
