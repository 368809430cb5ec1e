/*
 * Checks how the table of four keypad channels is chosen, parsed and passed to the SDK stub. The
 * step starts from a built-in table, and keypadSelect in the model can replace it with one of the
 * layout sections 1 to 4. A selection above 4 keeps the built-in table, but a missing or broken
 * list in a selected layout is fatal. Tests load a model with UseModel, then run the step through
 * RunStep and compare the received records with plain expected ones. The hex list parser and the
 * layout loader are also called directly.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FatalTest.h"
#include "IniAccess.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

using Bytes = std::vector<uint8_t>;

// Expected values of one record, with vectors for the lists so that tables can be written in
// braces. Both vectors need exactly 8 bytes, because ExpectChannels compares the record's whole
// arrays.
struct Channel {
    U8 enable, id, up, low, levels;
    Bytes thresholds, codes;
};

// clang-format off
const std::vector<Channel> kBuiltIn = {
    {1, 0, 0xFF, 0x70, 8, {0x10, 0x2F, 0x4D, 0x71, 0x92, 0xAA, 0xC4, 0xE8},
                          {0x46, 0xA1, 0xA2, 0xA4, 0xA3, 0xA6, 0xA8, 0xA5}},
    {0, 1, 0xFF, 0x70, 4, {0x2A, 0x4A, 0x67, 0x80, 0, 0, 0, 0}, {0x46, 0xA7, 0xA4, 0xA2, 0, 0, 0, 0}},
    {0, 2, 0xFF, 0x70, 4, Bytes(8, 0), Bytes(8, 0)},
    {0, 3, 0xFF, 0x70, 4, Bytes(8, 0), Bytes(8, 0)},
};
// clang-format on

const char kLoad[] = "VAPI_BOOL SystemInfo::qelLoadKEYPADInfo(SAR_KpdRegCfg_t*, int)";

// A complete layout section; overrides replace a key's value, "" drops the key.
std::string Layout(int k, const std::map<std::string, std::string>& overrides = {}) {
    // Override names carry the channel suffix, as in "bEnable_3", and work only for the four keys
    // written here. Other keys, such as the bounds, are appended by the caller: the returned text
    // ends inside the section, so whatever follows still belongs to it.
    std::string text = "[Keypad_Ext_" + std::to_string(k) + "]\n";
    for (int c = 1; c <= 4; ++c) {
        const std::string n = "_" + std::to_string(c);
        const std::map<std::string, std::string> keys = {
            {"bEnable" + n, "1"},
            {"u8SARChID" + n, std::to_string(c)},
            {"u8KeyThreshold" + n, "{10,20,30,40,0,0,0,0}"},
            {"u8KeyCode" + n, "{1,2,3,4,0,0,0,0}"},
        };
        for (const auto& kv : keys) {
            auto o = overrides.find(kv.first);
            const std::string& value = o != overrides.end() ? o->second : kv.second;
            if (!value.empty()) text += kv.first + " = " + value + "\n";
        }
    }
    return text;
}

class KeypadTest : public testsupport::ServiceTest {
protected:
    // Runs the step and returns the table the SDK received last.
    std::vector<SAR_KpdRegCfg_t> RunStep(std::string* output = nullptr) {
        // Clearing the log first lets the helper demand exactly one call even when a test runs the
        // step repeatedly.
        sdkstub::Reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->SetKEYPADCfg(), 1);
        std::string out = testing::internal::GetCapturedStdout();
        if (output != nullptr) *output = out;
        std::vector<const sdkstub::Call*> calls =
            sdkstub::Find("vapi_syscfg_fetch::SetKeypadChInfo");
        // The empty result on a wrong number of calls is caught by the size check in
        // ExpectChannels before any record is read.
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " keypad calls";
            return {};
        }
        EXPECT_EQ(calls[0]->args.at(1).value, 4);
        return calls[0]->args.at(0).AsArray<SAR_KpdRegCfg_t>();
    }
    static void ExpectChannels(const std::vector<SAR_KpdRegCfg_t>& got,
                               const std::vector<Channel>& want) {
        // Has to come before the loop, which indexes got by the size of want. A failure here
        // leaves only this helper, not the calling test.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("channel " + std::to_string(i + 1));
            EXPECT_EQ(got[i].bEnable, want[i].enable);
            EXPECT_EQ(got[i].u8SARChID, want[i].id);
            EXPECT_EQ(got[i].u8SARChUpBnd, want[i].up);
            EXPECT_EQ(got[i].u8SARChLoBnd, want[i].low);
            EXPECT_EQ(got[i].u8KeyLevelNum, want[i].levels);
            EXPECT_EQ(Bytes(got[i].u8KeyThreshold, got[i].u8KeyThreshold + 8), want[i].thresholds);
            EXPECT_EQ(Bytes(got[i].u8KeyCode, got[i].u8KeyCode + 8), want[i].codes);
        }
    }
};

TEST_F(KeypadTest, BuiltInTableUnlessALayoutIsSelected) {
    // The selection is cut to 8 bits before it is judged, so 256 acts like 0 and stays silent. 5
    // and 9 name no usable layout and print a message, yet the step returns 1 and sends the
    // built-in table.
    struct Case {
        const char* select;
        const char* output;
    } cases[] = {
        {"", ""},
        {"keypadSelect = 0\n", ""},
        {"keypadSelect = 256\n", ""},  // cut to 8 bits: 0
        {"keypadSelect = 5\n", "Load KeyPad failed!\n"},
        {"keypadSelect = 9\n", "Load KeyPad failed!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        // The layouts exist but only a selection may use them.
        UseModel(std::string("[KEYPAD]\n") + c.select + Layout(1) + Layout(4));
        std::string out;
        std::vector<SAR_KpdRegCfg_t> table = RunStep(&out);
        EXPECT_EQ(out, c.output);
        ExpectChannels(table, kBuiltIn);
    }
}

TEST_F(KeypadTest, SelectedLayoutReplacesTheTable) {
    // Each channel tries something different: channel 1 mixes hex spellings and spaces, channel 2
    // has a ninth threshold that is ignored, channel 3 lacks its enable flag and ID, and channel 4
    // has an unreadable flag.
    UseModel("[KEYPAD]\nkeypadSelect = 2\n" + Layout(1) +
             Layout(2, {{"bEnable_1", "yes"},
                        {"u8SARChID_1", "0"},
                        {"u8KeyThreshold_1", "{10, 20, 30, 40, 0, 0, 0, 0}"},
                        {"u8KeyCode_1", "{0x46, 0XA8,a5, 1FF,0,0,0,0}"},
                        {"bEnable_2", "no"},
                        {"u8KeyThreshold_2", "{1,2,3,4,5,6,7,8,9}"},
                        {"bEnable_3", ""},
                        {"u8SARChID_3", ""},
                        {"bEnable_4", "maybe"}}) +
             "u8SARChUpBnd_1 = 0xF0\nu8SARChLoBnd_1 = 0x180\nu8KeyLevelNum_1 = 4\n");
    // List entries are hexadecimal even without a prefix, so 10 means 0x10. Wide values keep their
    // low byte: 1FF gives 0xFF and the lower bound 0x180 gives 0x80. Fields without a key become
    // 0xFF and do not keep the built-in values, which is why channels 2 to 4 expect 0xFF bounds
    // where the built-in lower bound is 0x70.
    const Bytes tens = {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0};
    const Bytes ones = {1, 2, 3, 4, 0, 0, 0, 0};
    ExpectChannels(RunStep(), {
                                  {1, 0, 0xF0, 0x80, 4, tens, {0x46, 0xA8, 0xA5, 0xFF, 0, 0, 0, 0}},
                                  {0, 2, 0xFF, 0xFF, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8}, ones},
                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, tens, ones},
                                  {0xFF, 4, 0xFF, 0xFF, 0xFF, tens, ones},
                              });
    // The lists were parsed from copies: the dictionary's texts are intact.
    EXPECT_STREQ(ini::GetString(si->m_pModelIni, "Keypad_Ext_2:u8KeyCode_1", ""),
                 "{0x46, 0XA8,a5, 1FF,0,0,0,0}");
    EXPECT_STREQ(ini::GetString(si->m_pModelIni, "Keypad_Ext_2:u8KeyThreshold_3", ""),
                 "{10,20,30,40,0,0,0,0}");

    // The step starts from the built-in table again.
    UseModel("[KEYPAD]\nkeypadSelect = 0\n");
    ExpectChannels(RunStep(), kBuiltIn);
}

TEST_F(KeypadTest, SelectLayoutFourTakesTheFourthSection) {
    // Layouts 3 and 4 differ in their first channel's ID and second's codes.
    UseModel("[KEYPAD]\nkeypadSelect = 4\n" + Layout(3, {{"u8KeyCode_2", "{9,9,9,9,0,0,0,0}"}}) +
             Layout(4, {{"u8SARChID_1", "7"}, {"u8KeyCode_2", "{5,6,7,8,0,0,0,0}"}}));
    // Reading section 3 by mistake would show up as ID 1 in the first channel and codes of 9 in
    // the second.
    const Bytes tens = {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0};
    const Bytes ones = {1, 2, 3, 4, 0, 0, 0, 0};
    ExpectChannels(RunStep(), {
                                  {1, 7, 0xFF, 0xFF, 0xFF, tens, ones},
                                  {1, 2, 0xFF, 0xFF, 0xFF, tens, {5, 6, 7, 8, 0, 0, 0, 0}},
                                  {1, 3, 0xFF, 0xFF, 0xFF, tens, ones},
                                  {1, 4, 0xFF, 0xFF, 0xFF, tens, ones},
                              });
}

// The board hook substitute's log, looked up where the library loaded it.
template <class F>
F* HookLog(const char* name) {
    // F is a function type such as size_t(), so the result is a pointer to that function. dlsym
    // knows only the name and cannot check the signature, so F has to match the exported function;
    // an unknown name gives null.
    return reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
}

TEST_F(KeypadTest, BoardHookRunsOnceBeforeTheChannelRecords) {
    auto* reset = HookLog<void()>("KeypadHookReset");
    auto* calls = HookLog<size_t()>("KeypadHookCalls");
    auto* before = HookLog<size_t(size_t)>("KeypadHookSdkCallsBefore");
    // Has to precede the first use, since calling through a null pointer would crash the whole
    // test program.
    ASSERT_TRUE(reset != nullptr && calls != nullptr && before != nullptr)
        << "the keypad hook substitute keeps no log";
    UseModel("[KEYPAD]\nkeypadSelect = 1\n" + Layout(1));
    sdkstub::Reset();
    reset();
    // This marker makes the expected count 1 instead of 0. The log ends with two calls, the marker
    // and the channel table, so a hook that ran after the table would report 2.
    sdkstub::Recorder("test::Before").Returns(0);  // one call in the log already
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->SetKEYPADCfg(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(calls(), 1u);
    const std::vector<sdkstub::Call>& log = sdkstub::Calls();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].name, "vapi_syscfg_fetch::SetKeypadChInfo");
    EXPECT_EQ(before(0), 1u) << "the hook runs after the log's first call, before the channels";
}

TEST_F(KeypadTest, LayoutNumberFiveOrMoreLeavesTheRecords) {
    // Section 5 does exist in the model, so the refusal comes from the number itself and not from
    // a missing section. The 0xAB fill is checked in the first and last records.
    UseModel(Layout(5));
    SAR_KpdRegCfg_t records[4];
    std::memset(records, 0xAB, sizeof records);
    EXPECT_EQ(si->qelLoadKEYPADInfo(records, 5), 0);
    EXPECT_EQ(records[0].bEnable, 0xAB);
    EXPECT_EQ(records[3].u8KeyCode[7], 0xAB);
}

TEST_F(KeypadTest, HexList) {
    // The count is how many entries the caller wants. Extra entries are ignored, while too few
    // return false with those already read left in place: seven entries for a count of 8 fill
    // seven bytes and leave the eighth at 0xEE. Without an opening brace nothing is written, text
    // before the brace is skipped, and {} with a count of 1 yields a single 0.
    struct Case {
        const char* text;
        int count;
        bool ok;
        Bytes out;  // 0xEE: not written
    } cases[] = {
        {"{10,20,30,40,0,0,0,0}", 8, true, {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0}},
        {"{1,2,3,4,5,6,7,8,9}", 8, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"{1,2,3,4,5,6,7}", 8, false, {1, 2, 3, 4, 5, 6, 7, 0xEE}},
        {"10,20,30,40,0,0,0,0", 8, false, Bytes(8, 0xEE)},
        {"{1FF,0x1A, 0XbC,  7f,ff}", 5, true, {0xFF, 0x1A, 0xBC, 0x7F, 0xFF, 0xEE, 0xEE, 0xEE}},
        {"x { 1 , 2 }", 2, true, {1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"{}", 1, true, {0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"{5}", 2, false, {5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser takes a pointer to writable characters, so it gets a string of its own and
        // not the literal.
        std::string text = c.text;
        Bytes out(8, 0xEE);
        EXPECT_EQ(si->qelParseHexSetToArray(&text[0], c.count, out.data()), c.ok);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(KeypadTest, BrokenListOfTheSelectedLayoutIsFatal) {
    // Both lists are required for each channel, unlike flags and IDs, which fall back to 0xFF. An
    // absent list fails at the "Get" stage, and one that is too short or has no braces fails at
    // the "Parse" stage. In the final check the threshold key appears twice, and the later empty
    // value replaces the good list that Layout wrote.
    struct Case {
        std::map<std::string, std::string> overrides;
        std::string expected;
    } cases[] = {
        {{{"u8KeyThreshold_3", ""}}, "Get KeyThreshold error!\n" + FatalLine(kLoad, 5590)},
        {{{"u8KeyThreshold_2", "{1,2,3,4,5,6,7}"}},
         "Parse KeyThreshold error!\n" + FatalLine(kLoad, 5596)},
        {{{"u8KeyCode_4", ""}}, "Get KeyCode error!\n" + FatalLine(kLoad, 5603)},
        {{{"u8KeyCode_1", "1,2,3,4,5,6,7,8"}}, "Parse KeyCode error!\n" + FatalLine(kLoad, 5609)},
    };
    for (const Case& c : cases) {
        EXPECT_FATAL(
            {
                UseModel("[KEYPAD]\nkeypadSelect = 3\n" + Layout(3, c.overrides));
                si->SetKEYPADCfg();
            },
            c.expected);
    }
    // A key written with no value is as missing as an absent one.
    EXPECT_FATAL(
        {
            UseModel("[KEYPAD]\nkeypadSelect = 1\n" + Layout(1) + "u8KeyThreshold_1 =\n");
            si->SetKEYPADCfg();
        },
        "Get KeyThreshold error!\n" + FatalLine(kLoad, 5590));
}

}  // namespace
