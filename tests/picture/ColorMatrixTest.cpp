/*
 * Tests how SetColorMatrix turns the texts of an INI dictionary into one VAPI_COLOR_MATRIX record,
 * and how ParserColorCorrectionMatrix reads a single text. Run loads a dictionary, calls
 * SetColorMatrix and returns the record the SDK stub received; Parse calls the parser alone on a
 * prefilled array. Three matrices are required, and the ten others fall back to the default
 * matrix. The parser's target is a scratch array that keeps its contents from one text to the
 * next, so the order of parsing shows in the results.
 */
#include <cstring>

#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

const char kSetSig[] = "VAPI_BOOL SystemInfo::SetColorMatrix()";
const char kParserSig[] =
    "VAPI_BOOL SystemInfo::ParserColorCorrectionMatrix(short int*, const char*, unsigned char)";
const std::string kFormatError = "WRONG ColorCorrectionMatrix TABLE FORMAT FROM INI FILE\n\n";

// {first, first+1, ...} in hexadecimal.
std::string List(int n, int first) {
    std::string s = "{";
    char buf[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s%x", i ? ", " : "", first + i);
        s += buf;
    }
    return s + "}";
}

// The smallest text that SetColorMatrix accepts. The three lists start at 0x100, 0x200 and 0x300,
// so a value that lands in the wrong matrix can be told by its size.
const std::string kRequired =
    "[ColorSpace]\ntSDTVYuv2rgb = " + List(9, 0x100) + "\ntHDTVYuv2rgb = " + List(9, 0x200) +
    "\n[ColorCorrection]\ntDefaultColorCorrectionMatrix = " + List(32, 0x300) + "\n";

class ColorMatrixTest : public picturetest::PictureTest {
protected:
    // The recorder is reset before the call, so the record read back at the end belongs to this
    // run and not to an earlier one.
    VAPI_COLOR_MATRIX Run(const std::string& text) {
        if (si->m_pColorMatrixIni != nullptr) iniparser_freedict(si->m_pColorMatrixIni);
        sdkstub::Reset();
        si->m_pColorMatrixIni = Ini("/config/ColorMatrix/ColorMatrix.ini", text);
        EXPECT_EQ(si->SetColorMatrix(), 1);
        return Only("vapi_pql::SetColorMatrix").args.at(0).As<VAPI_COLOR_MATRIX>();
    }
    // The array has 32 entries, the largest limit used with it, and 0x5555 marks those the parser
    // did not write.
    std::vector<short> Parse(const std::string& text, unsigned char limit) {
        std::vector<short> out(32, 0x5555);
        si->ParserColorCorrectionMatrix(out.data(), text.c_str(), limit);
        return out;
    }
};

TEST_F(ColorMatrixTest, OnlyTheRequiredKeysGiveTenCopiesOfTheDefault) {
    VAPI_COLOR_MATRIX m = Run(kRequired);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.tSDTVYuv2rgb[i], 0x100 + i);
        EXPECT_EQ(m.tHDTVYuv2rgb[i], 0x200 + i);
    }
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.tDefaultColorCorrectionMatrix[i], 0x300 + i);
    const short* copies[] = {m.tHDTVColorCorrectionMatrix,    m.tSDTVColorCorrectionMatrix,
                             m.tATVColorCorrectionMatrix,     m.tSDYPbPrColorCorrectionMatrix,
                             m.tHDYPbPrColorCorrectionMatrix, m.tHDHdmiColorCorrectionMatrix,
                             m.tSDHdmiColorCorrectionMatrix,  m.tAVColorCorrectionMatrix,
                             m.tSVColorCorrectionMatrix,      m.tVgaColorCorrectionMatrix};
    for (const short* c : copies) EXPECT_EQ(std::memcmp(c, m.tDefaultColorCorrectionMatrix, 64), 0);
}

TEST_F(ColorMatrixTest, ShortTextsCarryOverWhatTheScratchArrayHeld) {
    VAPI_COLOR_MATRIX m =
        Run("[ColorSpace]\ntSDTVYuv2rgb = {1, 2}\ntHDTVYuv2rgb = {7}\n"
            "[ColorCorrection]\ntDefaultColorCorrectionMatrix = " +
            List(32, 0x300) + "\ntVgaColorCorrectionMatrix = {-1f, 5}\n" +
            "tATVColorCorrectionMatrix = {9}\n");
    // The first text starts from the cleared scratch array.
    const short sdtv[9] = {1, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.tSDTVYuv2rgb, sdtv, sizeof sdtv), 0);
    const short hdtv[9] = {7, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.tHDTVYuv2rgb, hdtv, sizeof hdtv), 0);
    // Parsed in record order: ATV over the default, VGA over ATV.
    EXPECT_EQ(m.tATVColorCorrectionMatrix[0], 9);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(m.tATVColorCorrectionMatrix[i], 0x300 + i);
    EXPECT_EQ(m.tVgaColorCorrectionMatrix[0], -31);
    EXPECT_EQ(m.tVgaColorCorrectionMatrix[1], 5);
    EXPECT_EQ(m.tVgaColorCorrectionMatrix[2], 0x302);
    // A missing matrix is the default itself, not the scratch array.
    EXPECT_EQ(std::memcmp(m.tAVColorCorrectionMatrix, m.tDefaultColorCorrectionMatrix, 64), 0);
}

TEST_F(ColorMatrixTest, EntriesAreSignedSixteenBitHexadecimal) {
    struct Row {
        const char* text;
        short value;
    } rows[] = {
        {"{7fff}", 32767}, {"{-8000}", -32768}, {"{0x10}", 16}, {"{10}", 16},
        {"{-1f}", -31},    {"{-0x1F}", -31},    {"{0}", 0},
    };
    for (const Row& r : rows) {
        std::vector<short> v = Parse(r.text, 9);
        EXPECT_EQ(v[0], r.value) << r.text;
        EXPECT_EQ(v[1], 0x5555) << r.text;  // entries beyond the text are left alone
    }
    EXPECT_EQ(Parse(List(9, 1), 9)[8], 9);
    EXPECT_EQ(Parse(List(32, 1), 32)[31], 32);

    struct Fatal {
        std::string text;
        unsigned char limit;
        int line;
    } fatal[] = {
        {"{8000}", 9, 2210},     {"{-8001}", 9, 2210},     {"{FFE1}", 32, 2210},
        {"{x1}", 9, 2210},       {"{1FFFFFFFF}", 9, 2210}, {List(10, 1), 9, 2198},
        {List(33, 1), 32, 2198},
    };
    for (const Fatal& r : fatal) {
        SCOPED_TRACE(r.text);
        EXPECT_FATAL(Parse(r.text, r.limit), kFormatError + FatalLine(kParserSig, r.line));
    }
}

TEST_F(ColorMatrixTest, MissingDictionaryOrRequiredMatrixIsFatal) {
    EXPECT_FATAL(si->SetColorMatrix(), FatalLine(kSetSig, 2232));
    struct Row {
        const char* drop;
        int line;
    } rows[] = {
        {"tSDTVYuv2rgb", 2241},
        {"tHDTVYuv2rgb", 2247},
        {"tDefaultColorCorrectionMatrix", 2253},
    };
    for (const Row& r : rows) {
        std::string text = kRequired;
        const size_t at = text.find(r.drop);
        // Renaming the key to x leaves its list in place, so the text stays well formed and just
        // the one lookup fails.
        text.replace(at, std::strlen(r.drop), "x");
        SCOPED_TRACE(r.drop);
        EXPECT_FATAL(Run(text), FatalLine(kSetSig, r.line));
    }
    EXPECT_FATAL(si->ParserColorCorrectionMatrix(nullptr, nullptr, 9), FatalLine(kParserSig, 2190));
    // A conversion matrix of ten values is a format error on the way.
    std::string ten = kRequired;
    // The tenth value, 0x109, exceeds the limit of 9 that applies to a conversion matrix, so
    // SetColorMatrix ends in the parser's error and not in one of its own.
    ten.replace(ten.find(List(9, 0x100)), List(9, 0x100).size(), List(10, 0x100));
    EXPECT_FATAL(Run(ten), kFormatError + FatalLine(kParserSig, 2198));
}

}  // namespace
