/*
 * Checks that the infrared code getters of SystemInfo read the right keys of the model INI and
 * return one byte. A test writes an IR_HEADER_CODE section through UseModel, which loads it
 * straight into the instance's model dictionary, and then calls the getters.
 */
#include <gtest/gtest.h>

#include <string>

#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace {

class IrCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
    void TearDown() override { delete SystemInfo::m_pInstance; }
    void UseModel(const std::string& irSection) {
        board.Write("/config/model.ini", "[IR_HEADER_CODE]\n" + irSection);
        si->m_pModelIni = ini::Load("/config/model.ini");
        ASSERT_NE(si->m_pModelIni, nullptr);
    }
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

// Nine different values, so a getter that read another getter's key would return the wrong number.
TEST_F(IrCodesTest, EachGetterReadsItsOwnKey) {
    UseModel(
        "IR1HeaderCode0 = 1\nIR1HeaderCode1 = 2\nIR1PowerKey0 = 3\nIR1Panel1 = 4\n"
        "IR1Panel2 = 5\nIR1Panel3 = 6\nIR2HeaderCode0 = 7\nIR2HeaderCode1 = 8\n"
        "IR2PowerKey0 = 9\n");
    EXPECT_EQ(si->GetFacIrHeadCode0(), 1);
    EXPECT_EQ(si->GetFacIrHeadCode1(), 2);
    EXPECT_EQ(si->GetFacIrPowerkey(), 3);
    EXPECT_EQ(si->GetFacIrPanel1key(), 4);
    EXPECT_EQ(si->GetFacIrPanel2key(), 5);
    EXPECT_EQ(si->GetFacIrPanel3key(), 6);
    EXPECT_EQ(si->GetUserIrHeadCode0(), 7);
    EXPECT_EQ(si->GetUserIrHeadCode1(), 8);
    EXPECT_EQ(si->GetUserIrPowerkey(), 9);
}

// The integer lookup gives -1 for an absent key, and its low byte is 255. 0x1FF is 511 and also
// ends in 255, while 0x100 is 256 and leaves 0.
TEST_F(IrCodesTest, ValueIsCutToItsLowByte) {
    struct Row {
        const char* line;  // IR_HEADER_CODE:IR1PowerKey0, or nothing
        U8 code;
    } rows[] = {
        {"", 255},  // absent: -1
        {"IR1PowerKey0 = 0x1FF\n", 255},
        {"IR1PowerKey0 = 0x45\n", 69},
        {"IR1PowerKey0 = 0x100\n", 0},
        {"IR1PowerKey0 = 010\n", 8},  // octal, as the integer lookup reads it
    };
    for (const Row& r : rows) {
        // UseModel overwrites the pointer without freeing it, so the old dictionary goes first.
        iniparser_freedict(si->m_pModelIni);
        UseModel(r.line);
        EXPECT_EQ(si->GetFacIrPowerkey(), r.code) << r.line;
    }
}

TEST_F(IrCodesTest, NoModelReadsAsAbsent) {
    EXPECT_EQ(si->GetUserIrPowerkey(), 255);
    EXPECT_EQ(si->GetFacIrHeadCode0(), 255);
}

}  // namespace
