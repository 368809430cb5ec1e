/*
 * Drives the curve steps of the start-up configuration with INI text on a test board and checks
 * what reaches the recording SDK stub. A test writes panel and model text, loads each into the
 * dictionary pointer that SystemInfo holds, runs the steps and reads the recorded arguments back
 * as structs or plain values. Picture curves and their flag come from the panel dictionary, the
 * volume curve and compensation flag from the model dictionary. Loading has to come first, because
 * the two curve steps end fatally on a null dictionary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FatalTest.h"
#include "IniAccess.h"
#include "IniparserCompat.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

// A brace list of 101 points, first + i * step.
std::string Curve(int first, int step) {
    // The separator is left out for i = 0 only. Curve(28, 2) gives {28, 30, ..., 228}, and the
    // last point, first + 100 * step, has to stay within 255 to fit a U8 entry.
    std::string text = "{";
    for (int i = 0; i < 101; ++i) text += (i ? ", " : "") + std::to_string(first + i * step);
    return text + "}";
}

// Taking the array by reference fixes its length at 101, so a curve of another size does not
// compile.
bool AllZero(const U8 (&curve)[101]) {
    return std::all_of(std::begin(curve), std::end(curve), [](U8 v) { return v == 0; });
}

class CurvesTest : public testsupport::StepTest {
protected:
    // The field is a reference to SystemInfo's own pointer, so a second load frees the old
    // dictionary before replacing it. A failed load is reported and leaves null in the field,
    // which the check lets the next load accept.
    dictionary* Load(dictionary*& field, const std::string& path, const std::string& text) {
        board.Write(path, text);
        if (field != nullptr) iniparser_freedict(field);
        field = ini::Load(path.c_str());
        EXPECT_NE(field, nullptr);
        return field;
    }
    void PanelIni(const std::string& text) { Load(si->m_pPanelIni, "/config/panel/p.ini", text); }
    void ModelIni(const std::string& text) { Load(si->m_pModelIni, "/config/model/m.ini", text); }
    // Finding no call makes at(0) throw, so a step that never reached the SDK fails the test here.
    long long Flag(const char* name) { return sdkstub::Find(name).at(0)->args.at(0).value; }
    PictureModeCurve_t PictureCurvesSent() {
        return sdkstub::Find("vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock")
            .at(0)
            ->args.at(0)
            .As<PictureModeCurve_t>();
    }
    VolumeCurve_t VolumeCurveSent() {
        return sdkstub::Find("vapi_syscfg_fetch::SetVolumeCurveCfgBlock")
            .at(0)
            ->args.at(0)
            .As<VolumeCurve_t>();
    }
    // The four curve steps, in the start-up configuration's order.
    void RunCurveSteps() {
        si->SetVolumeCurve();
        si->SetPictureModeUseFacCurveFlag();
        si->SetPictureModeCurve();
        si->SetVolumeCompensation();
    }
};

// Without a key the volume record's flag is 255, so "not set" stays distinct from "off", while the
// two plain flags fall back to 0.
TEST_F(CurvesTest, AbsentCurvesAndFlagsPassZerosAndTheUnsetVolumeFlag) {
    PanelIni("[panel]\nm_pPanelName = PNL\n");
    ModelIni("[IniVersion]\nVer = 1\n");
    RunCurveSteps();

    auto pic = PictureCurvesSent();
    EXPECT_TRUE(AllZero(pic.contrast_curve));
    EXPECT_TRUE(AllZero(pic.brightness_curve));
    EXPECT_TRUE(AllZero(pic.saturation_curve));
    EXPECT_TRUE(AllZero(pic.sharpness_curve));
    EXPECT_TRUE(AllZero(pic.hue_curve));
    EXPECT_EQ(Flag("vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag"), 0);

    auto vol = VolumeCurveSent();
    EXPECT_EQ(vol.bEnabled, 255);
    EXPECT_TRUE(AllZero(vol.u8Volume_Int));
    EXPECT_TRUE(AllZero(vol.u8Volume_Fra));
    EXPECT_EQ(Flag("vapi_syscfg_fetch::SetVolumeCompensationFlag"), 0);
}

TEST_F(CurvesTest, PresentCurvesAreReadUnderTheirBracketedKeys) {
    PanelIni(
        "[picture_mode]\nbPictureModeUseFacCurveFlag = 1\n"
        "contrast_curve[101] = " +
        Curve(0, 2) +
        "\n"
        "brightness_curve[101] = " +
        Curve(28, 2) +
        "\n"
        "saturation_curve[101] = {0x80, 0x81}\n"
        "sharpness_curve[101] = " +
        Curve(100, 1) +
        "\n"
        "hue_curve[101] = " +
        Curve(0, 0) + "\n");
    ModelIni(
        "[VolumeCurve]\nbEnabled = TRUE\n"
        "u8Volume_Int[101] = " +
        Curve(0, 1) +
        "\n"
        "u8Volume_Fra[101] = {5, 0x0A}\n"
        "[VolumeCompensation]\nbEnabled = yes\n");
    RunCurveSteps();

    // The ends follow from first + 100 * step: contrast 0 + 200 = 200 and brightness 28 + 200 =
    // 228. Sharpness is sampled at its middle, 100 + 50 = 150.
    auto pic = PictureCurvesSent();
    EXPECT_EQ(pic.contrast_curve[0], 0);
    EXPECT_EQ(pic.contrast_curve[100], 200);
    EXPECT_EQ(pic.brightness_curve[0], 28);
    EXPECT_EQ(pic.brightness_curve[100], 228);
    EXPECT_EQ(pic.saturation_curve[0], 0x80);
    EXPECT_EQ(pic.saturation_curve[1], 0x81);
    EXPECT_EQ(pic.saturation_curve[2], 0);  // a short list leaves the rest zero
    EXPECT_EQ(pic.sharpness_curve[50], 150);
    EXPECT_TRUE(AllZero(pic.hue_curve));
    EXPECT_EQ(Flag("vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag"), 1);

    // TRUE and yes both read as 1, and a list may mix decimal with hexadecimal, so 0x0A arrives as
    // 10.
    auto vol = VolumeCurveSent();
    EXPECT_EQ(vol.bEnabled, 1);
    EXPECT_EQ(vol.u8Volume_Int[0], 0);
    EXPECT_EQ(vol.u8Volume_Int[100], 100);
    EXPECT_EQ(vol.u8Volume_Fra[0], 5);
    EXPECT_EQ(vol.u8Volume_Fra[1], 10);
    EXPECT_EQ(vol.u8Volume_Fra[2], 0);
    EXPECT_EQ(Flag("vapi_syscfg_fetch::SetVolumeCompensationFlag"), 1);
}

// "maybe" is neither yes nor no and gives the same 255 as an absent key; the plain "no" gives 0.
TEST_F(CurvesTest, UnrecognisedVolumeCurveFlagReadsAsUnset) {
    ModelIni("[VolumeCurve]\nbEnabled = maybe\n[VolumeCompensation]\nbEnabled = no\n");
    si->SetVolumeCurve();
    si->SetVolumeCompensation();
    EXPECT_EQ(VolumeCurveSent().bEnabled, 255);
    EXPECT_EQ(Flag("vapi_syscfg_fetch::SetVolumeCompensationFlag"), 0);
}

// The first two checks need both dictionaries still unloaded, so nothing may be loaded above them.
// An empty entry, as between the commas of {1,,2}, is fatal, whereas a list that merely ends early
// is accepted.
TEST_F(CurvesTest, MissingDictionaryOrMalformedCurveIsFatal) {
    EXPECT_FATAL(si->SetPictureModeCurve(),
                 FatalLine("VAPI_BOOL SystemInfo::SetPictureModeCurve()", 5720));
    EXPECT_FATAL(si->SetVolumeCurve(), FatalLine("VAPI_BOOL SystemInfo::SetVolumeCurve()", 5745));
    // The list reader speaks of the volume table whichever curve it reads.
    EXPECT_FATAL(
        {
            PanelIni("[picture_mode]\nhue_curve[101] = {1,,2}\n");
            si->SetPictureModeCurve();
        },
        "ERROR: Wrong volumn curve table in ini file ::  2 - ,  \n" +
            FatalLine("VAPI_BOOL iniparser_getU8array(dictionary*, const char*, U16, U8*)", 1542));
    EXPECT_TRUE(sdkstub::Find("vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock").empty());
}

}  // namespace
