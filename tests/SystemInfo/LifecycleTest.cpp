/*
 * Checks how the SystemInfo singleton is made, announces its compile flags to the SDK stub and
 * clears m_pInstance when deleted. The fixture empties the stub's log before each test and deletes
 * an object left after it, so each test's first GetInstance constructs afresh. The last two tests
 * use no object: they check the record's initial values and the fatal line's text.
 */
#include <gtest/gtest.h>

#include "BoardTree.h"
#include "FatalTest.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

const std::vector<long long> kFlags = {5, 6, 7, 15, 16, 17, 18, 21, 23, 25, 31, 28, 32, 29};

std::vector<long long> AnnouncedFlags() {
    std::vector<long long> flags;
    for (const sdkstub::Call* c : sdkstub::Find("vapi_system::SetCompileFlag"))
        flags.push_back(c->args.at(0).value);
    return flags;
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { sdkstub::Reset(); }
    // Deleting null does nothing, so a test that left no object passes through here too.
    void TearDown() override { delete SystemInfo::m_pInstance; }
};

TEST_F(LifecycleTest, GetInstanceReturnsOneObjectUntilDestroyed) {
    SystemInfo* first = SystemInfo::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SystemInfo::GetInstance(), first);
    EXPECT_EQ(SystemInfo::m_pInstance, first);
    delete first;
    EXPECT_EQ(SystemInfo::m_pInstance, nullptr);
    // Without this reset the log would hold both announcements, 28 flags instead of 14.
    sdkstub::Reset();
    SystemInfo* second = SystemInfo::GetInstance();
    ASSERT_NE(second, nullptr);
    // A new object announces its flags again.
    EXPECT_EQ(AnnouncedFlags(), kFlags);
}

TEST_F(LifecycleTest, ConstructorAnnouncesCompileFlagsInOrder) {
    SystemInfo* si = SystemInfo::GetInstance();
    EXPECT_EQ(AnnouncedFlags(), kFlags);
    EXPECT_EQ(si->m_u16ProjectId, 0xFFFF);
    EXPECT_EQ(si->m_pSysIni, nullptr);
    EXPECT_EQ(si->m_pModelIni, nullptr);
    EXPECT_EQ(si->m_pstVideoWinInfo_SCART_RGB, nullptr);
    EXPECT_EQ(si->m_bModuleLoading.load(), 0);
    EXPECT_EQ(si->GetTunersCount(), 0);
}

TEST_F(LifecycleTest, RejectedFlagIsFatalAndStopsTheAnnouncements) {
    EXPECT_FATAL(
        {
            sdkstub::Config().compileFlagResults[21] = 0;
            SystemInfo::GetInstance();
        },
        FatalLine("SystemInfo::SystemInfo()", 377));
    // The same in this process, stopped before the end, to see what was announced.
    sdkstub::Config().compileFlagResults[21] = 2;
    // The handler throws so that the constructor unwinds and control returns here; the check below
    // looks at the type int, not at the 377.
    SystemInfo_SetFatalHandler([](const char*, int) { throw 377; });
    EXPECT_THROW(SystemInfo::GetInstance(), int);
    SystemInfo_SetFatalHandler(nullptr);
    // Flag 21 is in the list because the call is logged before its result is judged; 23 and later
    // are not sent.
    EXPECT_EQ(AnnouncedFlags(), std::vector<long long>({5, 6, 7, 15, 16, 17, 18, 21}));
    EXPECT_EQ(SystemInfo::m_pInstance, nullptr);
}

TEST_F(LifecycleTest, SmallGettersAnswerFromTheRecordAndConstants) {
    SystemInfo* si = SystemInfo::GetInstance();
    EXPECT_EQ(si->GetSAWType(), 2);
    EXPECT_EQ(si->GetSARChannel(), 255);
    EXPECT_EQ(si->GetstVideoWinInfo_SCART_RGB_ResNum(), 7);
    EXPECT_EQ(si->Init(), 1);
    EXPECT_EQ(si->Finalize(), 1);
    EXPECT_EQ(si->SetTunerPWMInfo(), 0);
    EXPECT_EQ(si->SetHDMITxAnalogInfo(), 1);
    EXPECT_EQ(si->LoadTconBinInfo(), 1);

    // The record is global, so it is copied here and put back at the end for later tests.
    SysIniBlock_t saved = SysIniBlock;
    SysIniBlock.TunerSelectNo = 255;
    EXPECT_EQ(si->GetTunerSelect(), 0);
    SysIniBlock.TunerSelectNo = 3;
    EXPECT_EQ(si->GetTunerSelect(), 3);
    // Both getters cut to 16 bits: 0x10002 gives 2 and -1 gives 0xFFFF.
    SysIniBlock.gammaTableNo = 0x10002;
    SysIniBlock.totalGammaTableNo = -1;
    EXPECT_EQ(si->GetCurrentGammaTableNo(), 2);
    EXPECT_EQ(si->GetTotalGammaTableNo(), 0xFFFF);
    // These four compare addresses, not text: the getters must return the record's own buffers.
    EXPECT_EQ(si->GetPanelName(), SysIniBlock.PanelName);
    EXPECT_EQ(si->GetPQPathName(), SysIniBlock.PQBinPathName);
    EXPECT_EQ(si->GetBoardName(), SysIniBlock.BoardName);
    EXPECT_EQ(si->GetSoftWareVer(), SysIniBlock.SoftWareVer);
    SysIniBlock = saved;
}

// Holds only while tests run earlier in the process restore the record they change.
TEST(SysIniBlockTest, InitialValues) {
    EXPECT_EQ(SysIniBlock.bPQUseDefaultValue, 1);
    EXPECT_EQ(SysIniBlock.TunerSelectNo, 255);
    EXPECT_EQ(SysIniBlock.b3DOverScanEnable, 1);
    EXPECT_EQ(SysIniBlock.hbbtvDelayInitFlag, 1);
    EXPECT_EQ(SysIniBlock.gammaTableNo, 0);
    EXPECT_EQ(SysIniBlock.bGammaBinFlags, 0);
    EXPECT_EQ(SysIniBlock.gModelName, nullptr);
    EXPECT_STREQ(SysIniBlock.BoardName, "");
}

TEST(FatalErrorTest, LineTextAndAbort) {
    EXPECT_EQ(FatalLine("void SystemInfo::LoadIniFile()", 6130),
              "ASSERT FAIL: ./src/SystemInfo void SystemInfo::LoadIniFile() 6130\n");
}

}  // namespace
