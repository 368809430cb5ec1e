// The host tool lists every board record of the example board's run member
// by member: a describer that drops or misreads a member shows here.
#include <gtest/gtest.h>

#include <string>

#include "BoardTree.h"

namespace {

// Runs the tool as a separate process on the example board and looks for pieces of its printed
// call list. A piece has to match as one unbroken text, so it fixes member names, order and
// indentation. Where it spans two calls, it also fixes that one directly follows the other.
TEST(ExampleBoardToolTest, RunShowsEachBoardRecordWithItsMembers) {
    // GTEST_SKIP leaves the test at once, so no command line is built from an empty tool path.
    if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
    // Standard output and error text are kept apart, so the search below sees only the listing and
    // the error text remains free to explain a bad status.
    const testsupport::SplitCommandResult r = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"run", "--root", testsupport::ExampleBoardDir()}));
    // Stops on a failed run, since the searches below would otherwise bury the real error under
    // one failure each.
    ASSERT_EQ(r.status, 0) << r.err;
    // Numbers are printed in decimal, so a CEC address of 0x4000 shows as 16384. Pieces that end
    // inside a list, such as "[0,22,24,", check its first entries and leave the rest open. Pieces
    // that begin with a late argument, such as "arg1 = 12000000", tie the end of one call to the
    // start of the next.
    for (const char* shown : {
             "vapi_syscfg_fetch::SetTVParam\n  arg0:\n"
             "    au8Bytes = [2,0,0,0,1,0,0,0,35,1,0,0,0,0,0,0,0,32,0,1,2,0,0,0]\n",
             // IR2 codes of the model INI, after the register record of the receiver.
             "VelSystem::VelmoraIRSetHeaderCode\n  arg0 = 128\n  arg1 = 127\n  arg2 = 4\n"
             "  arg3 = 251\nvapi_syscfg_fetch::SetIR\n  arg0:\n    au8Bytes = [1,191,1,128,",
             "  arg1 = 12000000\nvapi_syscfg_fetch::SetIRPowerupKeys\n  arg0 = 0\n",
             "  arg1 = 41\nvapi_syscfg_fetch::SetATVExtDemodInfo\n  arg0:\n"
             "    au8Bytes = [1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n"
             "vapi_syscfg_fetch::SetScartInfo\n  arg0:\n    au32Values = [3,0,3,2,3,55,137,0]\n",
             // The model allows dot-by-dot: only the second window table takes it.
             "  arg3 = 1\n  arg4 = 1\nvapi_syscfg_fetch::SetVideoInfoCfg\n  arg0 = 2\n",
             "vapi_syscfg_fetch::SetHDMIEDIDInfoSet\n  arg0[0]:\n    bEDIDEnabled = 1\n"
             "    bUseDefaultValue = 0\n    u8EDIDData = [0,255,255,255,255,255,255,0,",
             "  arg0[3]:\n    bEDIDEnabled = 1\n",
             "    bCECEnabled = 1\n    u16CECPhyAddr = 16384\n",
             "  arg1 = 4\nvapi_syscfg_fetch::SetVGAEDIDInfo\n  arg0:\n    bEDIDEnabled = 1\n"
             "    bUseDefaultValue = 0\n    u8EDIDData = [0,255,255,255,255,255,255,0,",
             "vapi_syscfg_fetch::SetDemuxInfo\n  arg0:\n    au8Bytes = [2,0,1,1,0,0,1,0]\n",
             // Layout 1 of the model INI, not the built-in table.
             "vapi_syscfg_fetch::SetKeypadChInfo\n  arg0[0]:\n    bEnable = 1\n    u8SARChID = 0\n"
             "    u8SARChUpBnd = 255\n    u8SARChLoBnd = 112\n    u8KeyLevelNum = 6\n"
             "    u8KeyThreshold = [18,48,80,114,148,176,0,0]\n"
             "    u8KeyCode = [70,161,162,164,163,166,0,0]\n",
             "vapi_syscfg_fetch::SetSAWType\n  arg0 = 2\nvapi_syscfg_fetch::SetSARChannel\n"
             "  arg0 = 255\nvapi_syscfg_fetch::SetDemodConfig\n  arg0 = 0\n  arg1 = null\n",
             "vapi_syscfg_fetch::SetPanelModPvddInfo\n  arg0 = 0\n  arg1 = 1\n"
             "vapi_syscfg_fetch::SetTunerSelect\n  arg0 = 1\n",
             "vapi_syscfg_fetch::SetVolumeCurveCfgBlock\n  arg0:\n    bEnabled = 1\n"
             "    u8Volume_Int = [0,22,24,",
             "    u8Volume_Fra = [0,2,3,",
             "vapi_syscfg_fetch::SetPictureModeUseFacCurveFlag\n  arg0 = 1\n"
             "vapi_syscfg_fetch::SetPictureModeCurvesCfgBlock\n  arg0:\n    contrast_curve = "
             "[0,3,5,",
             "    hue_curve = [0,1,2,",
             "vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock\n  arg0[0]:\n    resolution = 0\n"
             "    HFreq = 315\n    VFreq = 701\n    HStart = 144\n    VStart = 62\n"
             "    HTotal = 800\n    VTotal = 449\n    VTotalTorance = 3\n    ADC_phase = 16\n"
             "    u8StatusFlag = 1\n",
             "  arg1 = 20\nvapi_syscfg_fetch::SetVideoMirrorCfg\n",
             "vapi_syscfg_fetch::SetVolumeCompensationFlag\n  arg0 = 1\n"
             "vapi_syscfg_fetch::SetHDCPKeyFileName\n  arg0 = \"/config/hdcp/hdcp_key.bin\"\n",
             "vapi_syscfg_fetch::SetCompDetectModeCount\n  arg0:\n    u8StableCount = 6\n"
             "    u8UnstableCount = 10\n",
         }) {
        // A non-fatal check, so one run reports every missing piece, each printed in full. Where a
        // piece is found is not compared, so the order of the entries in this list does not
        // matter.
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    }
}

}  // namespace
