/*
 * Tests how SetDLCInfo builds an array of VAPI_XC_DLC_init records from the numbered DLC sections
 * of an INI dictionary and hands it to the SDK, and how ParserDCLCurve reads one curve. Curve and
 * Set generate the INI text, and DefaultRecord builds the record expected from the same numbers,
 * so these three have to change together. Dlc loads a text, the test then calls SetDLCInfo, and
 * Records fetches what the SDK stub received. Records are compared byte by byte, which is why the
 * expected ones start from zeroed memory.
 */
#include <cstring>

#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

const char kSetSig[] = "VAPI_BOOL SystemInfo::SetDLCInfo()";
const char kParserSig[] =
    "VAPI_BOOL SystemInfo::ParserDCLCurve(VAPI_XC_DLC_init*, const char*, "
    "E_VAPI_DLC_PURE_INIT_CURVE)";
const std::string kFormatError = "WRONG DCL TABLE FORMAT FROM INI FILE\n\n";
// The record's byte holding the three flag bits (bit 0 bCGCCGainCtrl, 1
// bEnableBLE, 2 bEnableWLE).
constexpr size_t kDlcFlagByte = 185;

// The number is written in decimal behind 0x, so entry 10 becomes 0x10, which is 16 and not 10.
// DefaultRecord repeats this conversion for numbers of up to two digits; the largest used in a set
// is 79.
std::string Curve(int n, int first = 0) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += (i ? ", 0x" : "0x") + std::to_string(first + i);
    return s + "}";
}

// A set with its four curves and the extra lines given.
std::string Set(int n, const std::string& extra = "", int first = 0) {
    return "[DLC_" + std::to_string(n) + "]\ntLumaCurve = " + Curve(16, first) +
           "\ntLumaCurve2_a = " + Curve(16, first + 20) +
           "\ntLumaCurve2_b = " + Curve(16, first + 40) +
           "\ntDlcHistogramLimitCurve = " + Curve(17, first + 60) + "\n" + extra;
}

// What a set without tuning keys gives: the curves of Set(n, "", first), the
// version, the fifty defaults; zero elsewhere.
VAPI_XC_DLC_init DefaultRecord(U32 version, int first = 0) {
    // Zeroed as raw memory, not field by field, because the tests compare padding and reserved
    // bytes as well. The offsets 20, 40 and 60 used below match those in Set and keep the value
    // ranges of the four curves apart.
    VAPI_XC_DLC_init r;
    std::memset(&r, 0, sizeof r);
    r.u32DLCVersionInfo = version;
    // Curve() writes decimal digits behind 0x: 15 is read as 0x15.
    auto hex = [](int v) { return static_cast<U8>(0x10 * (v / 10) + v % 10); };
    for (int i = 0; i < 16; ++i) {
        r.tLumaCurve[i] = hex(first + i);
        r.tLumaCurve2_a[i] = hex(first + 20 + i);
        r.tLumaCurve2_b[i] = hex(first + 40 + i);
    }
    for (int i = 0; i < 17; ++i) r.tDlcHistogramLimitCurve[i] = hex(first + 60 + i);
    r.u8_L_L_U = 3;
    r.u8_L_H_U = 3;
    r.u8_L_H_D = 3;
    r.u8_S_L_U = r.u8_S_L_D = r.u8_S_H_U = r.u8_S_H_D = 128;
    r.ucCGCChroma_GainLimitL = 1;
    r.ucCGCYth = 8;
    r.ucDlcPureImageMode = 2;
    r.ucDlcAvgDelta = 15;
    r.ucDlcFastAlphaBlending = 31;
    r.ucDlcYAvgThresholdH = 200;
    r.ucDlcYAvgThresholdL = 5;
    r.ucDlcBLEPoint = 48;
    r.ucDlcWLEPoint = 48;
    r.ucDlcYAvgThresholdM = 70;
    r.ucDlcCurveMode = 2;
    r.ucDlcCurveModeMixAlpha = 80;
    r.ucDlcSepPointH = 188;
    r.ucDlcSepPointL = 80;
    r.uwDlcBleStartPointTH = 640;
    r.uwDlcBleEndPointTH = 256;
    r.ucDlcCurveDiff_L_TH = 56;
    r.ucDlcCurveDiff_H_TH = 148;
    r.uwDlcBLESlopPoint_1 = 1028;
    r.uwDlcBLESlopPoint_2 = 1168;
    r.uwDlcBLESlopPoint_3 = 1260;
    r.uwDlcBLESlopPoint_4 = 1370;
    r.uwDlcBLESlopPoint_5 = 1440;
    r.uwDlcDark_BLE_Slop_Min = 1200;
    r.ucDlcCurveDiffCoringTH = 2;
    r.ucDlcAlphaBlendingMin = 1;
    r.ucDlcAlphaBlendingMax = 128;
    r.ucDlcFlicker_alpha = 96;
    r.ucDlcYAVG_L_TH = 56;
    r.ucDlcYAVG_H_TH = 136;
    r.ucDlcDiffBase_L = 4;
    r.ucDlcDiffBase_M = 14;
    r.ucDlcDiffBase_H = 20;
    return r;
}

class DlcTest : public picturetest::PictureTest {
protected:
    // Only prepares the dictionary and does not call SetDLCInfo, so a test can still change the
    // stub's answers in between. The reset also drops the calls recorded for an earlier text.
    void Dlc(const std::string& text) {
        if (si->m_pDlcIni != nullptr) iniparser_freedict(si->m_pDlcIni);
        sdkstub::Reset();
        si->m_pDlcIni = Ini("/config/DLC/DLC.ini", text);
    }
    std::vector<VAPI_XC_DLC_init> Records() {
        const sdkstub::Call& c = Only("vapi_pql::SetDLCInfo");
        // The SDK gets the number of records as a separate argument, which has to agree with the
        // length of the array passed beside it.
        EXPECT_EQ(static_cast<size_t>(c.args.at(1).value), c.args.at(0).count);
        return c.args.at(0).AsArray<VAPI_XC_DLC_init>();
    }
    // Starts from a zeroed record, so a test can tell from the other fields whether the parser
    // wrote outside the chosen curve.
    VAPI_XC_DLC_init ParseInto(const char* text, E_VAPI_DLC_PURE_INIT_CURVE kind) {
        VAPI_XC_DLC_init r;
        std::memset(&r, 0, sizeof r);
        si->ParserDCLCurve(&r, text, kind);
        return r;
    }
};

TEST_F(DlcTest, SetWithoutTuningKeysGivesTheDefaultsAndNothingElse) {
    Dlc(Set(0));  // resets the SDK's answers too
    sdkstub::Config().dlcVersion = 0x01020304;
    EXPECT_EQ(si->SetDLCInfo(), 1);
    std::vector<VAPI_XC_DLC_init> r = Records();
    ASSERT_EQ(r.size(), 1u);
    const VAPI_XC_DLC_init expected = DefaultRecord(0x01020304);
    // Byte for byte: the reserved runs, the spare flag bits and the padding are zero.
    EXPECT_EQ(std::memcmp(&r[0], &expected, sizeof expected), 0);
    EXPECT_EQ(r[0].uwDlcBleStartPointTH, 640);
    EXPECT_EQ(r[0].ucDlcYAvgThresholdH, 200);
    EXPECT_EQ(testsupport::CallNames(),
              (std::vector<std::string>{"vapi_pql::GetDLCVersionInfo", "vapi_pql::SetDLCInfo"}));
}

TEST_F(DlcTest, TuningValuesAreTruncatedAndFlagsKeepTheirLowestBit) {
    struct Row {
        int ble, wle, gain;
        U8 flagByte;
    } rows[] = {
        {0, 0, 0, 0x00}, {1, 0, 0, 0x02}, {2, 0, 0, 0x00},  // bEnableBLE 2 stores 0
        {3, 0, 0, 0x02},                                    // bEnableBLE 3 stores 1
        {3, 5, 7, 0x07}, {0, 1, 0, 0x04}, {0, 0, 1, 0x01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flagByte);
        Dlc(Set(0, "g_DlcParameters.bEnableBLE = " + std::to_string(row.ble) +
                       "\ng_DlcParameters.bEnableWLE = " + std::to_string(row.wle) +
                       "\ng_DlcParameters.bCGCCGainCtrl = " + std::to_string(row.gain) +
                       "\ng_DlcParameters.uwDlcBleStartPointTH = 70000"
                       "\ng_DlcParameters.ucDlcCurveMode = 300"
                       "\ng_DlcParameters.u8_L_L_D = 0x7f\n"));
        si->SetDLCInfo();
        std::vector<VAPI_XC_DLC_init> r = Records();
        ASSERT_EQ(r.size(), 1u);
        VAPI_XC_DLC_init expected = DefaultRecord(0);
        expected.uwDlcBleStartPointTH = 4464;
        expected.ucDlcCurveMode = 44;
        expected.u8_L_L_D = 0x7f;
        // Sets the whole byte and not the three bit fields, so the position of each flag and the
        // zeros in the spare bits are checked too. In the row 3, 5, 7 all three values are odd,
        // which gives 2 + 4 + 1 = 7.
        reinterpret_cast<U8*>(&expected)[kDlcFlagByte] = row.flagByte;
        EXPECT_EQ(std::memcmp(&r[0], &expected, sizeof expected), 0);
        EXPECT_EQ(reinterpret_cast<const U8*>(&r[0])[kDlcFlagByte], row.flagByte);
    }
}

TEST_F(DlcTest, SetsEndAtTheFirstGapAndAtTen) {
    // Set 2 is absent, so the search stops there and set 3 is ignored although it is complete. The
    // curves start at 1, 2 and 3, which lets the second record be recognised as set 1.
    Dlc(Set(0, "", 1) + Set(1, "", 2) + Set(3, "", 3));
    std::vector<VAPI_XC_DLC_init> r;
    si->SetDLCInfo();
    r = Records();
    ASSERT_EQ(r.size(), 2u);
    const VAPI_XC_DLC_init second = DefaultRecord(0, 2);
    EXPECT_EQ(std::memcmp(&r[1], &second, sizeof second), 0);
    EXPECT_EQ(sdkstub::Find("vapi_pql::GetDLCVersionInfo").size(), 2u);

    // Without set 0 the SDK is still called, with an empty array and a count of 0.
    Dlc(Set(1));  // no set 0
    si->SetDLCInfo();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Only("vapi_pql::SetDLCInfo").args.at(1).value, 0);

    // The sets carry the same curves and differ only in ucDlcLevelLimit, which holds the set's own
    // number. Ten records numbered 0 to 9 show that set 10 was the one left out.
    std::string eleven;
    for (int n = 0; n <= 10; ++n)
        eleven += Set(n, "g_DlcParameters.ucDlcLevelLimit = " + std::to_string(n) + "\n");
    Dlc(eleven);
    si->SetDLCInfo();
    r = Records();
    ASSERT_EQ(r.size(), 10u);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(r[n].ucDlcLevelLimit, n);
}

// A luma curve takes up to 16 entries and the histogram limit curve up to 17. Shorter lists are
// accepted, and digits are read as hexadecimal with or without 0x, so {a, ff} ends in 255.
TEST_F(DlcTest, CurveLimitsAndKinds) {
    EXPECT_EQ(ParseInto(Curve(16).c_str(), E_VAPI_DLC_PURE_INIT_CURVE_LUMA).tLumaCurve[15], 0x15);
    VAPI_XC_DLC_init h = ParseInto(Curve(17).c_str(), E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT);
    EXPECT_EQ(h.tDlcHistogramLimitCurve[16], 0x16);
    EXPECT_EQ(h.ucDlcSepPointH, 0);  // the entry after the curve is not touched
    EXPECT_EQ(ParseInto("{a, ff}", E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_A).tLumaCurve2_a[1], 0xFF);
    EXPECT_EQ(ParseInto("{7}", E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B).tLumaCurve2_b[0], 7);
    // A kind outside 0 to 3 stores nothing.
    VAPI_XC_DLC_init none = ParseInto("{7}", static_cast<E_VAPI_DLC_PURE_INIT_CURVE>(4));
    VAPI_XC_DLC_init zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof zero), 0);

    struct Row {
        std::string text;
        E_VAPI_DLC_PURE_INIT_CURVE kind;
        int line;
    } fatal[] = {
        {Curve(17), E_VAPI_DLC_PURE_INIT_CURVE_LUMA, 2018},
        {Curve(17), E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B, 2018},
        {Curve(18), E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT, 2018},
        {"{100}", E_VAPI_DLC_PURE_INIT_CURVE_LUMA, 2031},
        {"{-1}", E_VAPI_DLC_PURE_INIT_CURVE_LUMA, 2031},
        {"{1, q}", E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT, 2031},
    };
    for (const Row& r : fatal) {
        SCOPED_TRACE(r.text);
        EXPECT_FATAL(ParseInto(r.text.c_str(), r.kind),
                     kFormatError + FatalLine(kParserSig, r.line));
    }
}

TEST_F(DlcTest, MissingDictionaryOrCurveOfAnExistingSetIsFatal) {
    EXPECT_FATAL(si->SetDLCInfo(), FatalLine(kSetSig, 2062));
    // The section exists, so set 0 is not taken for the end of the sets. The curves it lacks are
    // then fatal, and the signature is the parser's and not that of SetDLCInfo.
    Dlc("[DLC_0]\ntLumaCurve = {1}\n");
    EXPECT_FATAL(si->SetDLCInfo(), FatalLine(kParserSig, 2010));
}

}  // namespace
