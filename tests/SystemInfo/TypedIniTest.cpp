/*
 * Checks the typed INI getters, the string setter, the brace-list tokenizer and the byte-array
 * reader against small INI files written into a board tree. The base fixture writes a sys.ini that
 * names one model INI and takes the SystemInfo instance; two derived fixtures add a file to
 * rewrite and a one-key loader. Ordinary results are compared directly, while fatal ends are
 * compared with a text built from a function signature and a source line number. The last test
 * installs a throwing fatal handler instead, so that it can look at the output buffer afterwards.
 * The instance, the fatal handler and the write-interrupt stage outlive a single call, so they are
 * put back after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

// These strings are half of each expected fatal text, the line number being the other half. A
// change to a signature or a shift of the lines in the tested source has to be carried over here
// and into the FatalLine calls.
const char kBoolSig[] = "VAPI_U16 SystemInfo::IniGetBool(const char*)";
const char kIntSig[] = "VAPI_U16 SystemInfo::IniGetInt(const char*)";
const char kStrSig[] = "VAPI_BOOL SystemInfo::IniGetStr(const char*, VAPI_U16, char*)";
const char kU8Sig[] = "VAPI_BOOL iniparser_getU8array(dictionary*, const char*, U16, U8*)";

// The fixture owns the SystemInfo instance. TearDown deletes it while the board tree still exists,
// because fixture members are destroyed only after TearDown has run.
class TypedIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        // Selection by project id is on, but the getters always follow
        // model:gModelName.
        board.Write(
            "/config/sys.ini",
            "[select_model_via_project_id]\nbEnabled = 1\nModel_1 = /config/model/other.ini\n"
            "[model]\ngModelName = /config/model/m.ini\n");
        // The same keys hold different values here, so a getter that followed the project id would
        // be noticed: t:num would give 1 instead of 0x20, and t:flag 0 instead of 1.
        board.Write("/config/model/other.ini", "[t]\nnum = 1\nflag = 0\nname = other\n");
        // The values cover hexadecimal, more than 16 bits, a negative number, both boolean answers
        // and a word that is neither number nor boolean.
        board.Write("/config/model/m.ini",
                    "[t]\nnum = 0x20\nbig = 65537\nneg = -2\nflag = yes\nnope = 0\nword = maybe\n"
                    "name = PNL_1234567\n");
        si = SystemInfo::GetInstance();
        // Project id 1 points at the Model_1 entry, so the unwanted selection really has a file to
        // pick.
        si->m_u16ProjectId = 1;
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave an interrupt stage set, which would
        // then break writes in the tests after it.
        files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
        delete si;
    }
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

// Integers keep their low 16 bits: 65537 is 0x10001 and gives 1, and -2 gives 0xFFFE. 0xFFFF
// stands for a missing key in both getters, so a stored 65535 could not be told from an absent
// one. For booleans it also stands for an unrecognised first character, such as the 6 of 65537 or
// the m of maybe, whereas the integer getter turns a word into 0.
TEST_F(TypedIniTest, IntAndBoolGettersReadTheNamedModelAndCutTo16Bits) {
    struct Row {
        const char* key;
        VAPI_U16 asInt;
        VAPI_U16 asBool;
    } rows[] = {
        {"t:num", 0x20, 0},  // the boolean lookup reads the first character
        {"t:big", 1, 0xFFFF},
        {"t:neg", 0xFFFE, 0xFFFF},
        {"t:flag", 0, 1},
        {"t:nope", 0, 0},
        {"t:word", 0, 0xFFFF},
        {"t:absent", 0xFFFF, 0xFFFF},
        // A section name is no key.
        {"t", 0xFFFF, 0xFFFF},
        {nullptr, 0xFFFF, 0xFFFF},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(si->IniGetInt(r.key), r.asInt) << (r.key ? r.key : "null");
        EXPECT_EQ(si->IniGetBool(r.key), r.asBool) << (r.key ? r.key : "null");
    }
}

TEST_F(TypedIniTest, IniGetStrCopiesUpToItsCapacity) {
    const std::string value = "PNL_1234567";  // 11 characters
    char buf[32];
    std::memset(buf, 'Z', sizeof buf);
    // The capacity counts the terminator: 11 characters and one zero byte fill 12 exactly. Byte 12
    // must keep its Z, since it lies just past the capacity.
    ASSERT_EQ(si->IniGetStr("t:name", 12, buf), 1);
    EXPECT_EQ(std::string(buf), value);
    EXPECT_EQ(buf[12], 'Z');

    // The whole capacity is cleared, not only the value's bytes.
    std::memset(buf, 'Z', sizeof buf);
    ASSERT_EQ(si->IniGetStr("t:name", 20, buf), 1);
    // With capacity 20, bytes 11 to 19 must be zero and byte 20 untouched.
    for (int i = 11; i < 20; ++i) EXPECT_EQ(buf[i], '\0') << i;
    EXPECT_EQ(buf[20], 'Z');

    // A null key or a null buffer is an ordinary failure with result 0, unlike the absent key
    // further down, which is fatal.
    EXPECT_EQ(si->IniGetStr(nullptr, 20, buf), 0);
    EXPECT_EQ(si->IniGetStr("t:name", 20, nullptr), 0);

    // Capacity 11 has room for the characters but not for the terminator, one less than the exact
    // fit above.
    EXPECT_FATAL(si->IniGetStr("t:name", 11, buf),
                 "IniGetStrCallBack : the length of output string is not enough.\n" +
                     FatalLine(kStrSig, 4380));
    EXPECT_FATAL(si->IniGetStr("t:absent", 20, buf),
                 "ERROR: The panel name is empty.\n" + FatalLine(kStrSig, 4372));
}

// Each getter has two fatal lines: the first of a pair is reached without sys.ini, the second with
// sys.ini present but no model INI.
TEST_F(TypedIniTest, GettersWithoutSysIniOrModelAreFatal) {
    char buf[16];
    struct Row {
        bool removeSysIni;  // else the model INI is removed
        std::function<void()> call;
        std::string expected;
    } rows[] = {
        {true, [&] { si->IniGetInt("t:num"); }, FatalLine(kIntSig, 4311)},
        {false, [&] { si->IniGetInt("t:num"); }, FatalLine(kIntSig, 4317)},
        {true, [&] { si->IniGetBool("t:flag"); }, FatalLine(kBoolSig, 4336)},
        {false, [&] { si->IniGetBool("t:flag"); }, FatalLine(kBoolSig, 4342)},
        {true, [&] { si->IniGetStr("t:name", 16, buf); }, FatalLine(kStrSig, 4359)},
        {false, [&] { si->IniGetStr("t:name", 16, buf); }, FatalLine(kStrSig, 4365)},
    };
    for (const Row& r : rows) {
        // The removal belongs inside the checked statement. The rows alternate between the two
        // files, and the second row expects the model error, which needs the sys.ini that the
        // first row removed. So a removal must not outlast its own row.
        EXPECT_FATAL(
            {
                board.Remove(r.removeSysIni ? "/config/sys.ini" : "/config/model/m.ini");
                r.call();
            },
            r.expected);
    }
    // A sys.ini without model:gModelName is the same as a missing model.
    board.Write("/config/sys.ini", "[model]\n");
    EXPECT_FATAL(si->IniGetInt("t:num"), FatalLine(kIntSig, 4317));
}

class IniSetStrTest : public TypedIniTest {
protected:
    // The note value is quoted because it contains both comment characters; a rewrite that lost
    // the quotes would cut it at the semicolon. The failure tests compare the file with this text
    // byte for byte.
    const std::string kOriginal =
        "; factory settings\n[panel]\nname = PNL_A\nnote = \"keep;this #too\"\n"
        "[customer]\nlogo = 1\n";
    void SetUp() override {
        TypedIniTest::SetUp();
        board.Write("/config/c.ini", kOriginal);
    }
    // Copies the arguments into writable strings, because IniSetStr takes non-const pointers, and
    // returns its result along with what it printed. The arguments must not be null, as a
    // std::string cannot be built from a null pointer.
    VAPI_BOOL Set(const char* path, const char* key, const char* value, std::string* printed) {
        std::string p = path, k = key, v = value;
        testing::internal::CaptureStdout();
        VAPI_BOOL ok = si->IniSetStr(&p[0], &k[0], &v[0]);
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(IniSetStrTest, RewritesTheValueAndKeepsEveryOtherValue) {
    std::string printed;
    // The new value contains a semicolon and a hash, so it survives the reload only if the rewrite
    // quotes it.
    ASSERT_EQ(Set("/config/c.ini", "panel:name", "PNL_B; rev #2", &printed), 1);
    EXPECT_EQ(printed, "");
    // Values are read back through the loader instead of comparing file text, so the layout of the
    // rewritten file is left open.
    dictionary* d = ini::Load("/config/c.ini");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(ini::GetString(d, "panel:name", ""), "PNL_B; rev #2");
    EXPECT_STREQ(ini::GetString(d, "panel:note", ""), "keep;this #too");
    EXPECT_STREQ(ini::GetString(d, "customer:logo", ""), "1");
    iniparser_freedict(d);
    // No temporary or check file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(board.Path("/config")))
        names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"c.ini", "model", "sys.ini"}));
}

TEST_F(IniSetStrTest, FailuresLeaveTheFileAsItWas) {
    // The error text names the real path inside the board tree, not the /config path passed in.
    const std::string missing = board.Path("/config/none.ini");
    struct Row {
        const char* path;
        const char* key;
        const char* value;
        std::string printed;
    } rows[] = {
        {"/config/c.ini", "panel:absent", "x", "ERROR: The key is empty.\n"},
        {"/config/c.ini", "panel", "x", "ERROR: The key is empty.\n"},
        {"/config/none.ini", "panel:name", "x", "ERROR: Load " + missing + " error.\n"},
        // A line break has no INI form: written, it would add a key.
        {"/config/c.ini", "panel:name", "PNL_B\n[evil]\nk = 1", "ERROR: The value is not set.\n"},
        // No quoting keeps both quote characters beside a ';'.
        {"/config/c.ini", "panel:name", "say \"a\" 'b'; c", "ERROR: The value is not set.\n"},
    };
    for (const Row& r : rows) {
        std::string printed;
        EXPECT_EQ(Set(r.path, r.key, r.value, &printed), 0) << r.key;
        EXPECT_EQ(printed, r.printed) << r.key;
        // Compared after each row, so a partial write is blamed on the row that caused it.
        EXPECT_EQ(board.Read("/config/c.ini"), kOriginal) << r.key;
    }
    // A failed load must not create the file it was asked to change.
    EXPECT_FALSE(board.Exists("/config/none.ini"));

    testing::internal::CaptureStdout();
    std::string k = "panel:name";
    // Called directly because Set cannot pass a null. The key string doubles as the value, which
    // only has to be non-null here.
    EXPECT_EQ(si->IniSetStr(nullptr, &k[0], &k[0]), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: the parameter of IniSetStr fuction is NULL\n");
}

// Each stage stops the write before the new file takes the old one's name, so the original must
// still be complete. The caller sees result 0 and the same message at all three stages.
TEST_F(IniSetStrTest, InterruptedRewriteLeavesTheOldFile) {
    const std::string realPath = board.Path("/config/c.ini");
    for (files::AtomicWriteStage stage :
         {files::AtomicWriteStage::kAfterCreate, files::AtomicWriteStage::kMidWrite,
          files::AtomicWriteStage::kBeforeRename}) {
        files::SetAtomicWriteInterruptForTest(stage);
        std::string printed;
        EXPECT_EQ(Set("/config/c.ini", "panel:name", "PNL_NEW", &printed), 0);
        EXPECT_EQ(printed, "ERROR: Can not open " + realPath + ". \n");
        EXPECT_EQ(board.Read("/config/c.ini"), kOriginal) << static_cast<int>(stage);
    }
    // The next rewrite completes over the leftover temporary file.
    files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
    std::string printed;
    ASSERT_EQ(Set("/config/c.ini", "panel:name", "PNL_NEW", &printed), 1);
    dictionary* d = ini::Load("/config/c.ini");
    EXPECT_STREQ(ini::GetString(d, "panel:name", ""), "PNL_NEW");
    iniparser_freedict(d);
}

// Commas and spaces separate tokens and empty tokens are dropped, so "{1, 2,,3}" gives three. The
// list runs from the first opening brace to the last closing one, which is why "x{a}b}" yields
// "a}b".
TEST_F(TypedIniTest, ParserStringToArrayTokens) {
    struct Row {
        const char* text;
        std::vector<std::string> tokens;
    } rows[] = {
        {"{1, 2,,3}", {"1", "2", "3"}},
        {"{0x10,0x20}", {"0x10", "0x20"}},
        {"{}", {}},
        {"{ , ,}", {}},
        {"x{a}b}", {"a}b"}},
        // Tabs are no delimiters.
        {"{a\tb, c}", {"a\tb", "c"}},
        {"{ DVBT DVBC }", {"DVBT", "DVBC"}},
        // Without both braces, in order, there is no list.
        {"1, 2, 3", {}},
        {"{1, 2", {}},
        {"1, 2}", {}},
        {"}1, 2{", {}},
        {"", {}},
    };
    for (const Row& r : rows) {
        std::vector<std::string*> out;
        si->ParserStringToArray(r.text, out);
        std::vector<std::string> got;
        for (std::string* s : out) {
            // The tokenizer hands over heap-allocated strings that the caller must delete;
            // clearing the vector alone would leak them.
            got.push_back(*s);
            delete s;
        }
        EXPECT_EQ(got, r.tokens) << r.text;
    }
    std::vector<std::string*> out;
    si->ParserStringToArray(nullptr, out);
    EXPECT_TRUE(out.empty());
}

class U8ArrayTest : public TypedIniTest {
protected:
    // Loads "[c]\nv = <value>" and reads c:v into out.
    VAPI_BOOL Read(const std::string& value, U16 size, std::vector<U8>& out) {
        board.Write("/config/u8.ini", "[c]\nv = " + value + "\n");
        dictionary* d = ini::Load("/config/u8.ini");
        // A file that does not load is a broken test setup. Throwing keeps it apart from the
        // result 0 that a missing key gives.
        if (d == nullptr) throw std::logic_error("cannot load " + value);
        // Four guard bytes of 0xEE follow the requested size, so a write past the end shows up.
        // They also give size 0 a real buffer.
        out.assign(size + 4u, 0xEE);
        VAPI_BOOL ok = iniparser_getU8array(d, "c:v", size, out.data());
        iniparser_freedict(d);
        return ok;
    }
};

// Unlike the tokenizer, this reader skips spaces even inside a number, so "{1 2}" is the single
// value 12. A trailing comma adds no value, and places without a value are zero: "{1,}" with size
// 3 gives 1, 0, 0.
TEST_F(U8ArrayTest, ReadsByteLists) {
    struct Row {
        const char* value;
        U16 size;
        std::vector<U8> bytes;  // the first size bytes of the output
    } rows[] = {
        {" {0x10, 5, 255}", 3, {16, 5, 255}},
        {"{1,}", 3, {1, 0, 0}},
        {"{1 2}", 2, {12, 0}},
        {"{ 7 , 8 }", 2, {7, 8}},
        {"{0xff,0xA,0x0F}", 3, {255, 10, 15}},
        {"{}", 2, {0, 0}},
        {"{ }", 0, {}},
        {"{255,254,253,252}", 4, {255, 254, 253, 252}},
        // Nine characters fill the token buffer exactly.
        {"{000000255}", 1, {255}},
        {"{0x00000FF}", 1, {255}},
    };
    for (const Row& r : rows) {
        std::vector<U8> out;
        EXPECT_EQ(Read(r.value, r.size, out), 1) << r.value;
        EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + r.size), r.bytes) << r.value;
        EXPECT_EQ(std::vector<U8>(out.begin() + r.size, out.end()), std::vector<U8>(4, 0xEE))
            << r.value;
    }
}

TEST_F(U8ArrayTest, MissingKeyClearsTheOutput) {
    board.Write("/config/u8.ini", "[c]\nother = {1}\n");
    dictionary* d = ini::Load("/config/u8.ini");
    ASSERT_NE(d, nullptr);
    U8 out[4] = {9, 9, 9, 9};
    // Only the three requested bytes are cleared; the fourth keeps its 9.
    EXPECT_EQ(iniparser_getU8array(d, "c:v", 3, out), 0);
    EXPECT_EQ(std::vector<U8>(out, out + 4), std::vector<U8>({0, 0, 0, 9}));
    // A section name is no key either.
    EXPECT_EQ(iniparser_getU8array(d, "c", 3, out), 0);
    iniparser_freedict(d);
}

TEST_F(U8ArrayTest, MalformedListsAreFatal) {
    // The four messages differ in their spacing around the number, and that spacing is part of the
    // expected text.
    const std::string m1 = "ERROR: Wrong volumn curve table in ini file :: 1 \n";
    const std::string m3 = "ERROR: Wrong volumn curve table in ini file ::  3 \n";
    const std::string m5 = "ERROR: Wrong volumn curve table in ini file :: 5\n";
    // This message also carries the character at which reading stopped.
    auto m2 = [](char c) {
        return std::string("ERROR: Wrong volumn curve table in ini file ::  2 - ") + c + "  \n";
    };
    struct Row {
        const char* value;
        U16 size;
        std::string expected;
    } rows[] = {
        {"{256}", 1, FatalLine(kU8Sig, 1618)},
        {"{1,,2}", 3, m2(',') + FatalLine(kU8Sig, 1542)},
        {"{1, 2", 3, m5 + FatalLine(kU8Sig, 1635)},
        {"{", 3, m5 + FatalLine(kU8Sig, 1635)},
        {"1, 2}", 3, m1 + FatalLine(kU8Sig, 1522)},
        {"   ", 3, m1 + FatalLine(kU8Sig, 1522)},
        {"{a1}", 3, m2('a') + FatalLine(kU8Sig, 1542)},
        {"{-1}", 3, m2('-') + FatalLine(kU8Sig, 1542)},
        // x past the third place of a number.
        {"{100x1}", 3, m3 + FatalLine(kU8Sig, 1564)},
        // A number longer than the 9-character token buffer.
        {"{0000000001}", 3, m3 + FatalLine(kU8Sig, 1564)},
        // More values than the output holds.
        {"{1,2,3}", 2, FatalLine(kU8Sig, 1618)},
        {"{1}", 0, FatalLine(kU8Sig, 1618)},
    };
    for (const Row& r : rows) {
        std::vector<U8> out;
        EXPECT_FATAL(Read(r.value, r.size, out), r.expected);
    }
    U8 out[1];
    // A null dictionary is fatal, not a missing key with result 0.
    EXPECT_FATAL(iniparser_getU8array(nullptr, "c:v", 1, out), FatalLine(kU8Sig, 1491));
}

// A fatal end leaves what was read before it, and zeros after, as when the
// output is cleared before the list is read.
TEST_F(U8ArrayTest, FatalEndLeavesTheValuesReadBeforeIt) {
    // In the third row "0x1 0" reads as 0x10, which is 16, and the ten digits after it overrun the
    // nine-character token buffer. In the fourth, 6 is stored although the closing brace never
    // comes. In the last, four values fill the output and the fifth ends the read.
    struct Row {
        const char* value;
        std::vector<U8> bytes;  // the 4 bytes of the output
    } rows[] = {
        {"{1, 2, a}", {1, 2, 0, 0}},
        {"{7, 300}", {7, 0, 0, 0}},
        {"{9, 0x1 0, 1000000000}", {9, 16, 0, 0}},
        {"{5, 6", {5, 6, 0, 0}},
        {"{1,2,3,4,5}", {1, 2, 3, 4}},
    };
    // Throwing the line number brings control back into this test, where the buffer can still be
    // examined.
    SystemInfo_SetFatalHandler([](const char*, int line) { throw line; });
    for (const Row& r : rows) {
        board.Write("/config/u8.ini", std::string("[c]\nv = ") + r.value + "\n");
        // The dictionary is freed at the end of each pass, also when an assertion leaves the test
        // early.
        std::unique_ptr<dictionary, void (*)(dictionary*)> d(ini::Load("/config/u8.ini"),
                                                             iniparser_freedict);
        ASSERT_NE(d, nullptr) << r.value;
        std::vector<U8> out(8, 0xEE);
        EXPECT_THROW(iniparser_getU8array(d.get(), "c:v", 4, out.data()), int) << r.value;
        EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 4), r.bytes) << r.value;
        EXPECT_EQ(std::vector<U8>(out.begin() + 4, out.end()), std::vector<U8>(4, 0xEE)) << r.value;
    }
    // Later tests in the same process would otherwise meet the throwing handler.
    SystemInfo_SetFatalHandler(nullptr);
}

}  // namespace
