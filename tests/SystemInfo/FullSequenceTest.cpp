// The whole start-up configuration on the example board: every SDK call, in
// the order the configuration steps must run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTree.h"
#include "SavedRecord.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace {

// Runs the whole configuration once and compares the recorded SDK call names with a hand-written
// table grouped by configuration step. The test flattens that table into one list of names, with a
// parallel list of step labels, so a mismatch at any index can be traced to the step that was due
// there. Only names and their order are compared, not arguments. The fixture must fill the board
// and clear the recorder before the configuration runs, since the comparison starts at the first
// recorded call.
struct Step {
    // Used only as a label in failure messages; it is never matched against anything the library
    // reports.
    const char* step;
    std::vector<std::string> calls;  // SDK calls of the step on the example board, in order
};

// Row order is the expected order, and a name is repeated once for each call expected. A row with
// an empty list adds nothing to compare: if LoadIniFile made a call, it would turn up at index 0
// and be reported against PreLoadSystemIni, the first row with a call.
std::vector<Step> ExpectedSteps() {
    const std::string f = "vapi_syscfg_fetch::";
    const std::string pql = "vapi_pql::";
    return {
        // Selection by model name: no project id read from flash.
        {"LoadIniFile", {}},
        {"CheckVersionAndSetDefaultValue", {}},
        // eeprom:TypeID is -1: the EEPROM type is left to the SDK.
        {"PreLoadSystemIni", {f + "SetOverDriverBinFlag"}},
        {"SetPQAutoNRParam", {f + "SetPQAutoNRParam"}},
        {"vapi_pql_customer::GetInstance",
         {"vapi_pql_customer::GetInstance", "vapi_pql_customer::GetInstance"}},
        {"SetPanelInfo",
         {f + "SetPanelLinkExtType", f + "SetPanelInfoCfg", f + "SetCustomerPQCfg",
          f + "SetCustomerPQCfg", f + "SetFBLModeThreshold"}},
        {"LoadGammaBinInfo", {f + "SetGammaTableCfg"}},
        {"LoadOverDriverBinInfo",
         {f + "Set2DOverDriverTableCfg", f + "Set2DSecondOverDriverTableCfg",
          f + "Set3DOverDriverTableCfg", f + "Set3DSecondOverDriverTableCfg"}},
        // Three DLC sets, one version query each.
        {"SetDLCInfo",
         {pql + "GetDLCVersionInfo", pql + "GetDLCVersionInfo", pql + "GetDLCVersionInfo",
          pql + "SetDLCInfo"}},
        {"SetColorMatrix", {pql + "SetColorMatrix"}},
        {"SetTVParam", {f + "SetTVParam"}},
        {"ReadTunerModeTable", {}},
        {"SetIR", {"VelSystem::VelmoraIRSetHeaderCode", f + "SetIR"}},
        {"SetIRPowerupKeys", {f + "SetIRPowerupKeys"}},
        {"SetInputMux", {f + "SetInputMux"}},
        {"SetATVExtDemodInfo", {f + "SetATVExtDemodInfo"}},
        {"SetScartInfo", {f + "SetScartInfo"}},
        {"SetVideoInfoCfg",
         {f + "SetVideoInfoCfg", f + "SetVideoInfoCfg", f + "SetVideoInfoCfg",
          f + "SetVideoInfoCfg", f + "SetVDCaptureWinMode"}},
        {"SetWDTCfg", {f + "SetWDTCfg"}},
        {"SetAudioInputMuxCfg", {f + "SetAudioInputMuxCfg"}},
        {"SetHDMIEDIDInfoSet", {f + "SetHDMIEDIDInfoSet"}},
        {"SetVGAEDIDInfo", {f + "SetVGAEDIDInfo"}},
        {"SetDemuxInfo", {f + "SetDemuxInfo"}},
        {"SetKEYPADCfg", {f + "SetKeypadChInfo"}},
        // bPQUseDefaultValue is 0: the customer PQ folder is used.
        {"SetPQCustomerMainBinFilePath", {pql + "SetPQCustomerBinFileFolderPath"}},
        {"SetSAWType", {f + "SetSAWType"}},
        {"SetSARChannel", {f + "SetSARChannel"}},
        {"SetDemodConfig", {f + "SetDemodConfig", f + "SetDemodConfig"}},
        {"SetPanelModPvddInfo", {f + "SetPanelModPvddInfo"}},
        {"SetTunerSelect", {f + "SetTunerSelect"}},
        {"SetAudioAmpSelect", {f + "SetAudioAmpSelect"}},
        {"SetVolumeCurve", {f + "SetVolumeCurveCfgBlock"}},
        {"SetPictureModeUseFacCurveFlag", {f + "SetPictureModeUseFacCurveFlag"}},
        {"SetPictureModeCurve", {f + "SetPictureModeCurvesCfgBlock"}},
        {"SetPcModeTimingTable", {f + "SetPcModeTimingTableCfgBlock"}},
        {"SetMirrorFlag", {f + "SetVideoMirrorCfg"}},
        {"Set3DOverScanEnable", {f + "Set3DOverScanCfg"}},
        {"SetHbbtvDelayInitFlag", {f + "SetHbbtvDelayInitFlag"}},
        {"SetVolumeCompensation", {f + "SetVolumeCompensationFlag"}},
        {"SetStorageHDCPCfg", {f + "SetHDCPKeyFileName"}},
        {"SetUseCustomerScreenMuteColorFlag", {f + "SetUseCustomerScreenMuteColorFlag"}},
        {"SetModeDectectCount",
         {f + "SetPcDetectModeCount", f + "SetHDMIDetectModeCount", f + "SetCompDetectModeCount"}},
        {"SetAMPInfo", {f + "SetAMPBinPath"}},
        {"SetCISlotCount", {f + "SetCISlotCount"}},
    };
}

class FullSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        board.CopyExampleBoard();
        si = SystemInfo::GetInstance();
        sdkstub::Reset();  // the constructor's compile flags are not part of the sequence
    }
    // Runs before the fixture's members are destroyed, so the board and the saved record outlive
    // the instance. It also runs after a failed assertion, and deleting a null pointer does
    // nothing.
    void TearDown() override { delete si; }
    testsupport::SavedRecord record{testsupport::SavedRecord::kFreeStrings};
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

TEST_F(FullSequenceTest, ExampleBoardCallsTheSdkStepByStepInOrder) {
    ASSERT_EQ(si->SetSystemInfo(), 1);

    std::vector<std::string> expected;
    // Same index as expected. The pointers refer to string literals, so they stay valid after the
    // temporary table is gone.
    std::vector<const char*> stepOf;
    for (const Step& s : ExpectedSteps()) {
        for (const std::string& c : s.calls) {
            expected.push_back(c);
            stepOf.push_back(s.step);
        }
    }
    const std::vector<std::string> actual = testsupport::CallNames();
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        // Stops at the first difference, because one lost or added call shifts all that follow.
        // With only two GetDLCVersionInfo calls, index 16 would hold SetDLCInfo instead of the
        // third query, and the message names that step.
        ASSERT_EQ(actual[i], expected[i]) << "call " << i << ", expected from step " << stepOf[i];
    }
    // Reached only when the shorter list matches the start of the longer one. The message is built
    // only on failure, so the sizes differ and both subscripts are in range; with equal sizes
    // stepOf[actual.size()] would be past the end.
    ASSERT_EQ(actual.size(), expected.size())
        << (actual.size() > expected.size()
                ? "extra call " + actual[expected.size()]
                : std::string("missing calls from step ") + stepOf[actual.size()]);
}

}  // namespace
