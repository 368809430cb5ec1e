/*
 * Checks how the factory switches are taken from the kernel command line: the FAC_BOOT argument is
 * found, cut at the next space, and searched for one-letter fields such as "P:1;". The first two
 * tests go the whole way from /proc/cmdline in the fixture's board tree, while the other two hand
 * text straight to the parsing methods. Printed output is compared to the letter along with the
 * results, so changing a message breaks these tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace {

using CmdLineTest = testsupport::ServiceTest;

// Field P counts only with a single character of content: "P:12;" is found and printed with length
// 2, yet the result is 0. "P:3" lacks the closing semicolon, so nothing is printed at all.
TEST_F(CmdLineTest, FactorySwitchesFromTheCommandLine) {
    struct Row {
        const char* cmdline;  // null: no /proc/cmdline on the board
        bool facBoot;
        int fieldP;
        const char* printed;  // by GetFactoryTestField_P
    } rows[] = {
        {"console=ttyS0 FAC_BOOT=P:1; quiet\n", true, 1,
         "P(1)=1\n./src/SystemInfo GetFactoryTestField_P 2605 Field_P = 1\n"},
        {"FAC_BOOT=P:12;\n", true, 0, "P(2)=12\n"},
        {"FAC_BOOT=P:3\n", true, 0, ""},
        {"FAC_BOOT=X:1;P:2;\n", true, 2,
         "P(1)=2\n./src/SystemInfo GetFactoryTestField_P 2605 Field_P = 2\n"},
        // Only the factory argument's own value is searched for fields.
        {"P:3; FAC_BOOT=X:1;\n", true, 0, ""},
        {"FAC_BOOT=\n", true, 0, ""},
        {"console=ttyS0 quiet\n", false, 0, ""},
        {"", false, 0, ""},
        {nullptr, false, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cmdline != nullptr ? r.cmdline : "<no file>");
        // The file is rewritten or removed for each row, so no row sees the command line of the
        // one before.
        if (r.cmdline != nullptr)
            board.Write("/proc/cmdline", r.cmdline);
        else
            board.Remove("/proc/cmdline");
        EXPECT_EQ(si->IsQELFacBoot(), r.facBoot);
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->GetFactoryTestField_P(), r.fieldP);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
    }
}

TEST_F(CmdLineTest, OnlyTheFirstLineIsRead) {
    board.Write("/proc/cmdline", "console=ttyS0\nFAC_BOOT=P:1;\n");
    EXPECT_FALSE(si->IsQELFacBoot());
    EXPECT_EQ(si->GetFactoryTestField_P(), 0);
}

// The value starts behind "FAC_BOOT=" and keeps its semicolons; only the space ends it.
TEST_F(CmdLineTest, FindOutCutsTheArgumentAtTheNextSpace) {
    char buf[] = "root=/dev/mmc FAC_BOOT=P:1;K:0; quiet";
    char* value = si->FindOutFacATSettingStringInCmdLine("FAC_BOOT=", buf);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "P:1;K:0;");
    char none[] = "root=/dev/mmc quiet";
    EXPECT_EQ(si->FindOutFacATSettingStringInCmdLine("FAC_BOOT=", none), nullptr);
    // Without a match the caller's text must stay uncut.
    EXPECT_STREQ(none, "root=/dev/mmc quiet");

    // A null text also gives null, but with a message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->FindOutFacATSettingStringInCmdLine("FAC_BOOT=", nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nFAC TEST is Enable, but read cmdline FAIL!!\n\n");
}

TEST_F(CmdLineTest, GetFieldContentReadsOneLetterFields) {
    struct Row {
        const char* text;
        const char* field;
        // A length of 0 does not tell an empty field from a missing one; content does, being null
        // when nothing may be written.
        int length;
        const char* content;
    } rows[] = {
        {"P:2;", "P", 1, "2"},
        {"X:1;P:20;", "P", 2, "20"},
        {"P:;", "P", 0, ""},
        {"P:2", "P", 0, nullptr},
        {"X:1;", "P", 0, nullptr},
        // The first occurrence decides: no search beyond "PQ".
        {"PQ:1;P:2;", "P", 0, nullptr},
    };
    for (const Row& r : rows) {
        char out[64];
        // The filler shows whether out was touched: "P:;" must replace the first Z with a
        // terminator, while "P:2" must leave it.
        std::memset(out, 'Z', sizeof out);
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->GetFieldContent(r.text, r.field, out), r.length) << r.text;
        std::string printed = testing::internal::GetCapturedStdout();
        if (r.content != nullptr) {
            EXPECT_STREQ(out, r.content) << r.text;
            EXPECT_EQ(printed, std::string(r.field) + "(" + std::to_string(r.length) +
                                   ")=" + r.content + "\n");
        } else {
            EXPECT_EQ(out[0], 'Z') << r.text;
            EXPECT_EQ(printed, "") << r.text;
        }
    }
}

}  // namespace
