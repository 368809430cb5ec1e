/*
 * Checks the tuner and demodulator settings that SystemInfo hands to the SDK stub, and the PWM
 * settings it loads for a caller. Most tests run a step on the fixture's si and compare the
 * recorded arguments with fixed values, tables or the matching getter. SetTunerSelect() works from
 * the global SysIniBlock, so that test loads the INIs first and later changes the block by hand.
 * LoadTunerPWMInfo() fills the caller's struct from the model INI instead, and is fatal when none
 * is loaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FatalTest.h"
#include "IniAccess.h"
#include "MinimalBoard.h"
#include "OnlyCall.h"
#include "SavedRecord.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;
using testsupport::OnlyCall;

namespace {

class TunerFrontEndTest : public testsupport::StepTest {
protected:
    // As a member it is built before SetUp() and destroyed after TearDown(), but before the base
    // class part of the fixture.
    testsupport::SavedRecord record{testsupport::SavedRecord::kFreeStrings};
};

TEST_F(TunerFrontEndTest, FixedFrontEndSettingsMatchTheGetters) {
    si->SetSAWType();
    si->SetSARChannel();
    si->SetPanelModPvddInfo();
    si->SetATVExtDemodInfo();
    // The getter is compared with the recorded value and then with a number, so a change made to
    // both still fails.
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetSAWType").args.at(0).value, si->GetSAWType());
    EXPECT_EQ(si->GetSAWType(), 2);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetSARChannel").args.at(0).value, si->GetSARChannel());
    EXPECT_EQ(si->GetSARChannel(), 255);
    const sdkstub::Call& pvdd = OnlyCall("vapi_syscfg_fetch::SetPanelModPvddInfo");
    EXPECT_EQ(pvdd.args.at(0).value, 0);
    EXPECT_EQ(pvdd.args.at(1).value, 1);
    auto demod =
        OnlyCall("vapi_syscfg_fetch::SetATVExtDemodInfo").args.at(0).As<ATVExtDemodInfo_t>();
    std::vector<U8> want(25, 0);
    want[0] = 1;
    EXPECT_EQ(std::vector<U8>(demod.au8Bytes, demod.au8Bytes + 25), want);
}

// Rows are 17 bytes long, so offset 34 = 2 * 17 is the start of the third row.
TEST_F(TunerFrontEndTest, DemodulatorsGetPointersToTheThirdRowOfTheirTables) {
    EXPECT_EQ(u8BOARD_DMD_DVBT_InitExt, u8BOARD_DMD_DVBT_InitExtConf + 34);
    EXPECT_EQ(u8BOARD_DMD_DVBC_InitExt, u8BOARD_DMD_DVBC_InitExtConf + 34);
    si->SetDemodConfig();
    auto calls = sdkstub::Find("vapi_syscfg_fetch::SetDemodConfig");
    ASSERT_EQ(calls.size(), 2u);
    const U8* tables[] = {u8BOARD_DMD_DVBT_InitExtConf, u8BOARD_DMD_DVBC_InitExtConf};
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(calls[d]->args.at(0).value, d);
        EXPECT_EQ(calls[d]->args.at(1).kind, sdkstub::Arg::kNull);
        // The stub records a pointer argument as an integer, hence the cast before comparing
        // addresses.
        EXPECT_EQ(calls[d]->args.at(2).value,
                  static_cast<long long>(reinterpret_cast<uintptr_t>(tables[d] + 34)));
    }

    const std::vector<U8> row = {0x03, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x8D, 0x47, 0x00,
                                 0x00, 0xB1, 0xA2, 0x00, 0x00, 0x00, 0x00, 0x05};
    std::vector<U8> want;
    for (int r = 0; r < 4; ++r) want.insert(want.end(), row.begin(), row.end());
    std::vector<U8> row5 = row, row6 = row;
    // The fifth row differs from the first four in bytes 13 and 14, the sixth in byte 13 only.
    row5[13] = 0x01;
    row5[14] = 0x01;
    row6[13] = 0x01;
    want.insert(want.end(), row5.begin(), row5.end());
    want.insert(want.end(), row6.begin(), row6.end());
    // Six rows make 102 bytes; growing to 119 adds a seventh row of zeros.
    want.resize(119, 0);
    for (const U8* t : tables) EXPECT_EQ(std::vector<U8>(t, t + 119), want);
}

// The same missing selection looks different on each side: the SDK gets 255 while the getter
// answers 0.
TEST_F(TunerFrontEndTest, MissingTunerSelectionReachesTheSdkAs255AndCallersAs0) {
    testsupport::WriteMinimalBoard(board);
    si->LoadIniFile();
    si->PreLoadSystemIni();
    si->SetTunerSelect();
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetTunerSelect").args.at(0).value, 255);
    EXPECT_EQ(si->GetTunerSelect(), 0);

    sdkstub::Reset();
    // Changing the block without a new load shows that SetTunerSelect() reads it at each call.
    SysIniBlock.TunerSelectNo = 1;
    si->SetTunerSelect();
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetTunerSelect").args.at(0).value, 1);
    EXPECT_EQ(si->GetTunerSelect(), 1);
}

TEST_F(TunerFrontEndTest, PwmSettingsAreCutToTheirMembersAndLeaveTheFirstAlone) {
    // The PWM keys are read from a section spelled [Tunner], not from the [Tuner] section that
    // holds TunerSelectNo.
    UseModel(
        "[Tunner]\nbPolPWM = yes\nu16DivPWM = 70000\nu16PWMvalue = 512\n"
        "u32PeriodPWM = 0x30D40\nu32DutyPWM = 100000\n");
    TunerPWMInfo info;
    // The 0xAA fill makes a member that the loader does not write stand out from one it sets to 0.
    std::memset(&info, 0xAA, sizeof info);
    info.u32PWMChannel = 3;
    EXPECT_EQ(si->LoadTunerPWMInfo(&info), 1);
    EXPECT_EQ(info.u32PWMChannel, 3u);
    EXPECT_EQ(info.bPolPWM, 1);
    // 70000 - 65536 = 4464. The 32-bit members below keep their full values, 0x30D40 being 200000.
    EXPECT_EQ(info.u16DivPWM, 4464);
    EXPECT_EQ(info.u16PWMvalue, 512);
    EXPECT_EQ(info.u32PeriodPWM, 200000u);
    EXPECT_EQ(info.u32DutyPWM, 100000u);
    EXPECT_TRUE(sdkstub::Find("vapi_syscfg_fetch::SetTunerSelect").empty());
}

// Absent keys are written as 0 rather than left alone; only u32PWMChannel keeps the caller's
// bytes.
TEST_F(TunerFrontEndTest, AbsentPwmSectionGivesZeros) {
    UseModel("[Tuner]\nTunerSelectNo = 1\n");
    TunerPWMInfo info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(si->LoadTunerPWMInfo(&info), 1);
    EXPECT_EQ(info.u32PWMChannel, 0xAAAAAAAAu);
    EXPECT_EQ(info.bPolPWM, 0);
    EXPECT_EQ(info.u16DivPWM, 0);
    EXPECT_EQ(info.u16PWMvalue, 0);
    EXPECT_EQ(info.u32PeriodPWM, 0u);
    EXPECT_EQ(info.u32DutyPWM, 0u);
}

// UseModel() is not called, so there is no model INI at all, which is fatal, unlike a model INI
// that merely lacks the section.
TEST_F(TunerFrontEndTest, PwmSettingsWithoutModelIniAreFatal) {
    TunerPWMInfo info{};
    // The record's model name is already cleared once the sequence has run.
    EXPECT_FATAL(si->LoadTunerPWMInfo(&info),
                 "ERROR: Load (null) error.\n" +
                     FatalLine("VAPI_BOOL SystemInfo::LoadTunerPWMInfo(TunerPWMInfo*)", 5810));
}

}  // namespace
