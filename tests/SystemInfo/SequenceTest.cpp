/*
 * Runs SetSystemInfo on board trees and checks its result, the order of the SDK calls and what
 * stays loaded. A test starts with the minimal board and an existing object, edits or replaces
 * board files, runs the sequence, then has ExpectOnlyTheModelLeft inspect the object's
 * dictionaries and the record's strings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FatalTest.h"
#include "MinimalBoardFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace {

class SequenceTest : public systeminfotest::MinimalBoardTest {
protected:
    // The model dictionary must outlive the sequence, while the nine others and the record's two
    // strings must be null again.
    void ExpectOnlyTheModelLeft() {
        EXPECT_NE(si->m_pModelIni, nullptr);
        for (dictionary* d :
             {si->m_pSysIni, si->m_pPanelIni, si->m_pBoardIni, si->m_pDlcIni, si->m_pColorMatrixIni,
              si->m_pPcModeIni, si->m_pTunerModeIni, si->m_pModuleIni, si->m_pModuleDefaultIni})
            EXPECT_EQ(d, nullptr);
        EXPECT_EQ(SysIniBlock.m_pPanelName, nullptr);
        EXPECT_EQ(SysIniBlock.pHDCPFileName, nullptr);
    }
};

// Whether want appears in names in this order (other calls may lie between).
bool InOrder(const std::vector<std::string>& names, const std::vector<std::string>& want) {
    auto it = names.begin();
    for (const std::string& w : want) {
        it = std::find(it, names.end(), w);
        if (it == names.end()) return false;
        // The search resumes after the match, so a name listed twice needs two calls.
        ++it;
    }
    return true;
}

TEST_F(SequenceTest, RunsTheCoreStepsInOrderAndReleasesWhatItLoaded) {
    // The HDCP name gives the record a string to release; with no such key pHDCPFileName would be
    // null anyway and its check would show nothing.
    board.Write("/config/model/m.ini", board.Read("/config/model/m.ini") +
                                           "[StorageHDCP]\npHDCPFileName = /config/hdcp.bin\n");
    EXPECT_EQ(si->SetSystemInfo(), 1);
    ExpectOnlyTheModelLeft();
    EXPECT_STREQ(si->GetPanelName(), "PNL_TEST");
    EXPECT_STREQ(si->GetBoardName(), "BD_QEL_KR_VT7714_305");

    const std::vector<std::string> names = testsupport::CallNames();
    EXPECT_TRUE(
        InOrder(names, {"vapi_syscfg_fetch::SetOverDriverBinFlag", "vapi_pql_customer::GetInstance",
                        "vapi_pql_customer::GetInstance", "vapi_syscfg_fetch::SetWDTCfg",
                        "vapi_syscfg_fetch::SetCISlotCount"}));
    auto windows = sdkstub::Find("vapi_pql_customer::GetInstance");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->args.at(0).value, 0);
    EXPECT_EQ(windows[1]->args.at(0).value, 1);
    auto ci = sdkstub::Find("vapi_syscfg_fetch::SetCISlotCount");
    ASSERT_EQ(ci.size(), 1u);
    EXPECT_EQ(ci[0]->args.at(0).value, 1);
    EXPECT_EQ(names.back(), "vapi_syscfg_fetch::SetCISlotCount");
}

TEST_F(SequenceTest, CompletesWithoutATunerModeFile) {
    // The second pass appends to the file the first one wrote and uses the same object, so this
    // also covers running SetSystemInfo again.
    for (const char* model : {"[Pip]\n", "[Pip]\nTunerTableName = /config/tuner/none.ini\n"}) {
        board.Write("/config/model/m.ini", board.Read("/config/model/m.ini") + model);
        EXPECT_EQ(si->SetSystemInfo(), 1);
        ExpectOnlyTheModelLeft();
    }
}

TEST_F(SequenceTest, ExampleBoardRunsTheWholeSequence) {
    board.CopyExampleBoard();
    EXPECT_EQ(si->PreSetSystemInfo(), 1);
    EXPECT_EQ(si->SetSystemInfo(), 1);
    ExpectOnlyTheModelLeft();
    EXPECT_STREQ(si->GetPanelName(), "PNL_KR55_1920x1080");
}

}  // namespace
