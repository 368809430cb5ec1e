/*
 * Checks both ways by which gamma tables reach the SDK: hexadecimal lists in the panel INI, and a
 * binary file named by the model INI. The tests write small INI or binary files to the board, call
 * SystemInfo, and compare the arguments that the SDK stub recorded. SetGammaTableCfg gathers
 * tables by running ParserGammaTable over the channel texts, so the parser is also tested alone
 * for accepted and fatal input. LoadGammaBinInfo passes the file's bytes on as one table. The
 * stub's record is shared, so it has to be reset before a second call of the same name is
 * examined.
 */
#include <cstdio>
#include <cstring>

#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

// FatalLine joins a signature with a number to form the expected message. The number tells the
// checks of one method apart: in the parser 1838 stands for a null text, 1846 for too many items
// and 1858 for a bad item.
const char kSetSig[] = "VAPI_BOOL SystemInfo::SetGammaTableCfg(int)";
const char kParserSig[] =
    "VAPI_BOOL SystemInfo::ParserGammaTable(GAMMA_TABLE_t*, const char*, unsigned char)";
const std::string kFormatError = "WRONG GAMMA TABLE FORMAT FROM INI FILE\n\n";

// The channel texts go in as they are, so callers supply the braces themselves and can write
// malformed lists too.
std::string Table(int d, const std::string& r, const std::string& g, const std::string& b) {
    const std::string s = "gamma_table_" + std::to_string(d);
    return "[" + s + "]\nparameter_r = " + r + "\nparameter_g = " + g + "\nparameter_b = " + b +
           "\n";
}

// {first, first+1, ...} in hexadecimal, comma-separated: 300 values still fit
// in iniparser's line of 1023 characters.
std::string List(int n, int first = 0) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) {
        char buf[8];
        // The mask keeps every item within a byte, which the parser demands: in List(300, 1) item
        // 255 is 256 & 0xFF, written as 0. A comma, two digits and the end mark fit the buffer.
        std::snprintf(buf, sizeof buf, "%s%x", i ? "," : "", (first + i) & 0xFF);
        s += buf;
    }
    return s + "}";
}

class GammaTest : public picturetest::PictureTest {
protected:
    // Panel and Model overwrite the pointer without freeing what it held, so a test that calls one
    // of them again frees the old dictionary first.
    void Panel(const std::string& text) { si->m_pPanelIni = Ini("/config/panel/p.ini", text); }
    void Model(const std::string& text) { si->m_pModelIni = Ini("/config/model/m.ini", text); }
    std::vector<GAMMA_TABLE_t> Tables() {
        return Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(0).AsArray<GAMMA_TABLE_t>();
    }
    long long Arg(size_t i) { return Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(i).value; }
    // The 0xAA filling makes untouched entries visible: what still reads 0xAA afterwards was not
    // written by the parser, whereas a zeroed record would hide a stray zero.
    GAMMA_TABLE_t ParseInto(const char* text, unsigned char channel) {
        GAMMA_TABLE_t t;
        std::memset(&t, 0xAA, sizeof t);
        si->ParserGammaTable(&t, text, channel);
        return t;
    }
};

// Tables 0, 1 and 3 exist, so reading stops at the missing 2 and the count is 2. Table 0 also
// mixes items with and without the 0x prefix: 0x1f and 1f both give 31.
TEST_F(GammaTest, IniTablesEndAtTheFirstGapAndUnsetEntriesAreZero) {
    Panel(Table(0, "{0x00, 0x01, 0x1f, 1f}", "{10,20}", "{ff}") +
          Table(1, List(300), List(300, 1), List(300, 2)) +
          Table(3, "{1}", "{2}", "{3}"));  // after the gap at 2: not read
    EXPECT_EQ(si->SetGammaTableCfg(1), 1);

    EXPECT_EQ(Arg(1), 2);  // count
    EXPECT_EQ(Arg(2), 1);  // current
    std::vector<GAMMA_TABLE_t> t = Tables();
    ASSERT_EQ(t.size(), 2u);
    GAMMA_TABLE_t first;
    std::memset(&first, 0, sizeof first);
    const U8 red[] = {0, 1, 31, 31};
    std::memcpy(first.u8RedTable, red, sizeof red);
    first.u8GreenTable[0] = 0x10;
    first.u8GreenTable[1] = 0x20;
    first.u8BlueTable[0] = 0xFF;
    // Comparing the whole record proves that the entries behind the short lists are zero in all
    // three channels, not just that the listed ones arrived.
    EXPECT_EQ(std::memcmp(&t[0], &first, sizeof first), 0);
    // Each channel starts one higher than the one before, so swapped channels would show. Entries
    // 300 to 385 were not listed and must be zero.
    for (int i = 0; i < 386; ++i) {
        EXPECT_EQ(t[1].u8RedTable[i], i < 300 ? i & 0xFF : 0) << i;
        EXPECT_EQ(t[1].u8GreenTable[i], i < 300 ? (i + 1) & 0xFF : 0) << i;
        EXPECT_EQ(t[1].u8BlueTable[i], i < 300 ? (i + 2) & 0xFF : 0) << i;
    }
    EXPECT_EQ(SysIniBlock.totalGammaTableNo, 2);
    EXPECT_EQ(si->GetTotalGammaTableNo(), 2);
}

TEST_F(GammaTest, MissingFirstTableGivesCountZeroAndElevenTablesGiveTen) {
    // Table 1 is complete, yet the gap at 0 ends the search at once; the SDK is still called, with
    // no tables.
    Panel(Table(1, "{1}", "{2}", "{3}"));
    si->SetGammaTableCfg(0);
    EXPECT_EQ(Arg(1), 0);
    EXPECT_TRUE(Tables().empty());
    EXPECT_EQ(SysIniBlock.totalGammaTableNo, 0);

    iniparser_freedict(si->m_pPanelIni);
    sdkstub::Reset();
    std::string eleven;
    for (int d = 0; d <= 9; ++d) eleven += Table(d, "{" + std::to_string(d) + "}", "{0}", "{0}");
    // The eleventh table is well formed, so it's the limit of ten that keeps it out and not a
    // parse failure.
    eleven += "[gamma_table_10]\nparameter_r = {1}\nparameter_g = {1}\nparameter_b = {1}\n";
    Panel(eleven);
    si->SetGammaTableCfg(10);  // 10 is accepted whatever the count
    EXPECT_EQ(Arg(1), 10);
    EXPECT_EQ(Arg(2), 10);
    std::vector<GAMMA_TABLE_t> t = Tables();
    ASSERT_EQ(t.size(), 10u);
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(t[d].u8RedTable[0], d);
    EXPECT_EQ(SysIniBlock.totalGammaTableNo, 10);
}

TEST_F(GammaTest, TableNumberOutsideZeroToTenIsFatal) {
    Panel(Table(0, "{1}", "{2}", "{3}"));
    // -1 and 11 lie directly outside the accepted range of 0 to 10.
    for (int no : {-1, 11, 255}) {
        EXPECT_FATAL(si->SetGammaTableCfg(no),
                     "WRONG GAMMA TABLE NO FROM INI FILE\n" + FatalLine(kSetSig, 1883));
    }
    iniparser_freedict(si->m_pPanelIni);
    // Table number 0 passes the range check, so the failure expected next comes from the absent
    // panel dictionary and carries a different number. The pointer is cleared because it would
    // otherwise still name the freed dictionary.
    si->m_pPanelIni = nullptr;
    EXPECT_FATAL(si->SetGammaTableCfg(0), FatalLine(kSetSig, 1888));
}

// Text before the opening brace and behind the closing one is ignored, blanks and signs are
// accepted, and an empty item is skipped without using up an entry: "x{1, 2,,3}y" fills entries 0
// to 2.
TEST_F(GammaTest, ValueTextsThatParse) {
    struct Row {
        const char* text;
        std::vector<int> entries;  // the first entries; the rest keep their 0xAA
    } rows[] = {
        {"{0x1f}", {31}},
        {"{1f}", {31}},
        {"{0X10, +a, 0}", {16, 10, 0}},
        {"x{1, 2,,3}y", {1, 2, 3}},
        {"{1g}", {1}},  // the conversion stops at the first non-hex character
        {"{}", {}},
    };
    for (const Row& r : rows) {
        GAMMA_TABLE_t t = ParseInto(r.text, 'g');
        // Goes over the full channel, so an entry written past the end of the list is caught, as
        // is one written to the wrong colour.
        for (size_t i = 0; i < 386; ++i) {
            const int want = i < r.entries.size() ? r.entries[i] : 0xAA;
            ASSERT_EQ(t.u8GreenTable[i], want) << r.text << " entry " << i;
            ASSERT_EQ(t.u8RedTable[i], 0xAA) << r.text;
            ASSERT_EQ(t.u8BlueTable[i], 0xAA) << r.text;
        }
    }
    // Red and blue go to their own arrays; another channel letter stores nothing.
    EXPECT_EQ(ParseInto("{5}", 'r').u8RedTable[0], 5);
    EXPECT_EQ(ParseInto("{5}", 'b').u8BlueTable[0], 5);
    GAMMA_TABLE_t none = ParseInto("{5}", 'x');
    GAMMA_TABLE_t untouched;
    std::memset(&untouched, 0xAA, sizeof untouched);
    EXPECT_EQ(std::memcmp(&none, &untouched, sizeof none), 0);
    // 386 values fill a channel exactly.
    EXPECT_EQ(ParseInto(List(386).c_str(), 'r').u8RedTable[385], 385 & 0xFF);
}

// An item must fit a byte: 100 is hexadecimal and so already 256, and -1 wraps to 0xFFFFFFFF.
// List(386).substr(1) drops the opening brace, so "{zz," before it makes 387 items. The last row
// swaps the closing brace of 385 items for ",1FF}", which makes exactly 386 and leaves the bad
// item as the fault.
TEST_F(GammaTest, ValueTextsThatAreFatal) {
    struct Row {
        std::string text;
        int line;
    } rows[] = {
        {"{1FF}", 1858},
        {"{-1}", 1858},
        {"{100}", 1858},
        {"{zz}", 1858},
        {"{1, x}", 1858},
        {List(387), 1846},
        // Too many items is the fault, even after a bad one.
        {"{zz," + List(386).substr(1), 1846},
        // A bad item as the last that fits, then none too many.
        {List(385).substr(0, List(385).size() - 1) + ",1FF}", 1858},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.substr(0, 20));
        EXPECT_FATAL(ParseInto(r.text.c_str(), 'r'), kFormatError + FatalLine(kParserSig, r.line));
    }
    EXPECT_FATAL(ParseInto(nullptr, 'r'), FatalLine(kParserSig, 1838));
    // A table whose red key exists needs its green and blue keys.
    Panel("[gamma_table_0]\nparameter_r = {1}\nparameter_b = {3}\n");
    // The red key makes the table count as present. The absent green key then reaches the parser
    // as a null text, hence the same number as for the direct null above.
    EXPECT_FATAL(si->SetGammaTableCfg(0), FatalLine(kParserSig, 1838));
}

class GammaBinTest : public GammaTest {
protected:
    // Returns what the loader printed and leaves its return value in result, so a test can check
    // both from one call.
    std::string Run() {
        testing::internal::CaptureStdout();
        result = si->LoadGammaBinInfo();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // Neighbouring bytes differ (3, 10, 17, ...), so content shifted by one byte wouldn't compare
    // equal.
    std::vector<uint8_t> FileBytes(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }
    VAPI_BOOL result = 0;
};

TEST_F(GammaBinTest, FileOfTheRightLengthIsTheTable) {
    Model(
        "[GAMMA_BIN]\ngammabinfileTotle = 2\ngammabinfileIndex = 1\n"
        "GAMMA_FILE_0 = /config/gamma/other.bin\nGAMMA_FILE_1 = /config/gamma/g.bin\n");
    // 1158 bytes are three channels of 386 entries.
    const std::vector<uint8_t> bytes = FileBytes(1158);
    board.WriteBytes("/config/gamma/g.bin", bytes);
    // The two values differ from the count of 1 and the table number 0 that the loader sends.
    // Finding them unchanged afterwards shows that loading a binary file doesn't update the system
    // record.
    SysIniBlock.gammaTableNo = 7;
    SysIniBlock.totalGammaTableNo = 0;

    EXPECT_EQ(Run(),
              "\r\n  gammabinfileTotle = 2\r\n  gammabinfileIndex = 1"
              "pGammaBinIniName = /config/gamma/g.bin");
    EXPECT_EQ(result, 1);
    const sdkstub::Call& c = Only("vapi_syscfg_fetch::SetGammaTableCfg");
    EXPECT_EQ(c.args.at(0).bytes, bytes);
    EXPECT_EQ(c.args.at(1).value, 1);
    EXPECT_EQ(c.args.at(2).value, 0);  // table 0, whatever gammaTableNo says
    EXPECT_EQ(si->GetTotalGammaTableNo(), 0);
    EXPECT_EQ(si->GetCurrentGammaTableNo(), 7);
    SysIniBlock.gammaTableNo = -1;
    // The number comes back as an unsigned 16-bit value, so -1 turns into 65535.
    EXPECT_EQ(si->GetCurrentGammaTableNo(), 65535);
}

// The result is 1 and the SDK call is made even when nothing could be read, so the printed message
// is what tells a caller's log about the failure. The lengths 1157 and 1159 lie one byte to either
// side of the right one.
TEST_F(GammaBinTest, UnreadableFileStillHandsAZeroTableOn) {
    struct Row {
        size_t length;  // 0: no file
        std::string message;
    } rows[] = {
        {0, "Gamma Bin file open error\n"},
        {1157, "Gamma Bin file length error\n"},
        {1159, "Gamma Bin file length error\n"},
    };
    Model(
        "[GAMMA_BIN]\ngammabinfileTotle = 1\ngammabinfileIndex = 1\n"
        "GAMMA_FILE_1 = /config/gamma/g.bin\n");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        sdkstub::Reset();
        // Each row starts without the file, so the outcome doesn't depend on what an earlier row
        // wrote.
        board.Remove("/config/gamma/g.bin");
        if (r.length != 0) board.WriteBytes("/config/gamma/g.bin", FileBytes(r.length));
        const std::string out = Run();
        EXPECT_EQ(result, 1);
        EXPECT_NE(out.find("pGammaBinIniName = /config/gamma/g.bin" + r.message), std::string::npos)
            << out;
        const sdkstub::Call& c = Only("vapi_syscfg_fetch::SetGammaTableCfg");
        // Nothing of a file of the wrong length is taken over, not even the part that would fit.
        EXPECT_EQ(c.args.at(0).bytes, std::vector<uint8_t>(1158, 0));
        EXPECT_EQ(c.args.at(1).value, 1);
        EXPECT_EQ(c.args.at(2).value, 0);
    }
}

// In the first row the index 3 is above the total of 2, which is refused although GAMMA_FILE_3
// exists. In the other two the index equals the total and is accepted, and the name itself is
// empty or absent.
TEST_F(GammaBinTest, NoFileNameReturnsFalseAndCallsNothing) {
    struct Row {
        const char* model;
        const char* message;
    } rows[] = {
        {"[GAMMA_BIN]\ngammabinfileTotle = 2\ngammabinfileIndex = 3\nGAMMA_FILE_3 = /g.bin\n",
         "\r\n  gammabinfileTotle = 2\r\n  gammabinfileIndex = 3Can't open Gamma file!\n"},
        {"[GAMMA_BIN]\ngammabinfileTotle = 1\ngammabinfileIndex = 1\nGAMMA_FILE_1 = \"\"\n",
         "pGammaBinIniName = Can't open Gamma bin file!\n"},
        {"[GAMMA_BIN]\ngammabinfileTotle = 1\ngammabinfileIndex = 1\n",
         "Can't open Gamma bin file!\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        if (si->m_pModelIni != nullptr) iniparser_freedict(si->m_pModelIni);
        sdkstub::Reset();
        Model(r.model);
        const std::string out = Run();
        EXPECT_EQ(result, 0);
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_TRUE(sdkstub::Calls().empty());
    }
}

// Both numbers read as 255 when their keys are absent. An index equal to the total is accepted, so
// the lookup goes on to GAMMA_FILE_255.
TEST_F(GammaBinTest, AbsentCountKeysLookUpTheFileOfIndex255) {
    Model("[GAMMA_BIN]\nGAMMA_FILE_255 = /config/gamma/g.bin\n");
    board.WriteBytes("/config/gamma/g.bin", FileBytes(1158));
    const std::string out = Run();
    // rfind with position 0 can match at the very start only, which makes this a test for a
    // prefix.
    EXPECT_EQ(out.rfind("\r\n  gammabinfileTotle = 255\r\n  gammabinfileIndex = 255", 0), 0u);
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(0).bytes, FileBytes(1158));
}

}  // namespace
