// The picture files of the example board load whole: a wrong file length or
// a bad value would show here first.
#include "PictureFixture.h"

namespace {

// Loads the five INI dictionaries the picture steps read: the model INI by its fixed path, the
// other four by the paths that the model INI itself gives. A broken name in the model file
// therefore shows up during set-up.
class ExampleBoardPictureTest : public picturetest::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // The files have to be on the board before the first ini::Load, which reads the model INI
        // from among them.
        board.CopyExampleBoard();
        si->m_pModelIni = ini::Load("/config/model/Customer_KR55.ini");
        // An ASSERT stops SetUp here, because the lookups below read their file names out of this
        // dictionary.
        ASSERT_NE(si->m_pModelIni, nullptr);
        // Takes a "section:key" of the model INI, reads a path from it and loads that file. The
        // check is an EXPECT because googletest's ASSERT macros can't be used in a lambda that
        // returns a value; the key in the message tells which of the four files failed.
        auto named = [&](const char* key) {
            dictionary* d = ini::Load(ini::GetString(si->m_pModelIni, key, nullptr));
            EXPECT_NE(d, nullptr) << key;
            return d;
        };
        si->m_pPanelIni = named("panel:m_pPanelName");
        si->m_pBoardIni = named("board:m_pBoardName");
        si->m_pDlcIni = named("DLC:m_pDLCName");
        si->m_pColorMatrixIni = named("ColorMatrix:MatrixName");
    }
};

TEST_F(ExampleBoardPictureTest, EveryPictureStepFindsItsData) {
    ASSERT_FALSE(HasFatalFailure());
    si->SetPanelInfo();
    // The panel record is read back from the recorded SDK call, so the sizes are checked as the
    // SDK receives them and not as the INI spells them.
    VAPI_PanelType panel =
        Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(0).As<VAPI_PanelType>();
    EXPECT_EQ(panel.m_wPanelWidth, 1920);
    EXPECT_EQ(panel.m_wPanelHeight, 1080);

    // The panel INI's own tables, though the model chooses the binary file.
    si->SetGammaTableCfg(0);
    // Argument 1 is the number of tables, here gamma_table_0 to gamma_table_2.
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(1).value, 3);
    // LoadGammaBinInfo below makes a call of the same name, and Only expects a single one, so the
    // record has to be emptied in between.
    sdkstub::Reset();

    // The output matters as well as the result: LoadGammaBinInfo returns 1 even for a file that is
    // absent or of the wrong length, and reports that in a printed line containing "error".
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->LoadGammaBinInfo(), 1);
    EXPECT_EQ(si->LoadOverDriverBinInfo(), 1);
    // Text still in the C library's buffer would be missing from the captured output without this
    // flush.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    // The expected bytes come from the file itself, found through the same model key, so the check
    // follows the board's data if that changes.
    const std::string gammaFile =
        board.Read(ini::GetString(si->m_pModelIni, "GAMMA_BIN:GAMMA_FILE_0", ""));
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(0).bytes,
              std::vector<uint8_t>(gammaFile.begin(), gammaFile.end()));
    EXPECT_EQ(Only("vapi_syscfg_fetch::Set2DOverDriverTableCfg").args.at(1).value, 1);
    EXPECT_EQ(Only("vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg").args.at(1).value, 1);

    si->SetDLCInfo();
    EXPECT_GE(Only("vapi_pql::SetDLCInfo").args.at(1).value, 3);
    si->SetColorMatrix();
    // -0x341 is -833, the same fourth entry that the tool's listing shows further down as
    // [1634,1192,0,-833.
    EXPECT_EQ(Only("vapi_pql::SetColorMatrix").args.at(0).As<VAPI_COLOR_MATRIX>().tSDTVYuv2rgb[3],
              -0x341);
}

// The panel INI holds every gamma channel whole, 386 entries on a line of
// over 1,100 characters; a model that takes its tables from the INI hands
// all of them to the SDK in the start-up.
TEST(ExampleBoardGammaTest, StartUpHandsTheSdkEveryEntryOfEachChannel) {
    testsupport::BoardTree board;
    board.CopyExampleBoard();
    testsupport::SavedRecord record(testsupport::SavedRecord::kFreeStrings);
    sdkstub::Reset();
    SystemInfo* si = SystemInfo::GetInstance();
    std::string model = "/config/model/Customer_KR55.ini", key = "GAMMA_BIN:bGammaBinFlags",
                value = "0";
    testing::internal::CaptureStdout();
    // Switches the model to the INI tables before the start-up reads it. With the flag at 0 the
    // tables come from the panel INI, so the single SetGammaTableCfg call checked below carries
    // the parsed text.
    ASSERT_EQ(si->IniSetStr(&model[0], &key[0], &value[0]), 1);
    ASSERT_EQ(si->SetSystemInfo(), 1);
    testing::internal::GetCapturedStdout();

    dictionary* panel = ini::Load("/config/panel/PNL_KR55_1920x1080.ini");
    ASSERT_NE(panel, nullptr);
    const std::vector<GAMMA_TABLE_t> tables =
        testsupport::OnlyCall("vapi_syscfg_fetch::SetGammaTableCfg").args.at(0).AsArray<GAMMA_TABLE_t>();
    ASSERT_EQ(tables.size(), 3u);
    for (size_t t = 0; t < tables.size(); ++t) {
        const U8* channels[] = {tables[t].u8RedTable, tables[t].u8GreenTable,
                                tables[t].u8BlueTable};
        for (int c = 0; c < 3; ++c) {
            // "rgb"[c] picks the channel letter, so t = 0 and c = 1 give
            // gamma_table_0:parameter_g. The order of letters has to match that of the channels
            // array above.
            const std::string k =
                "gamma_table_" + std::to_string(t) + ":parameter_" + "rgb"[c];
            std::string list = ini::GetString(panel, k.c_str(), "");
            // A value cut off by a line limit fails here, with its key named, before its entries
            // are counted.
            ASSERT_GT(list.size(), 1100u) << k;
            std::vector<int> written;
            // Starts behind the opening brace and steps from comma to comma; stoi stops by itself
            // at a comma or brace. For "{0x00,0x01}" it reads at positions 1 and 6. The break is
            // needed after the last item: find then gives npos, npos + 1 wraps to 0, and stoi
            // would throw on the brace.
            for (size_t pos = 1; pos < list.size(); pos = list.find(',', pos) + 1) {
                written.push_back(std::stoi(list.substr(pos), nullptr, 16));
                if (list.find(',', pos) == std::string::npos) break;
            }
            ASSERT_EQ(written.size(), 386u) << k;
            // Stops at the first differing entry, as one shifted value would otherwise report
            // hundreds of lines.
            for (size_t i = 0; i < written.size(); ++i)
                ASSERT_EQ(channels[c][i], written[i]) << k << "[" << i << "]";
            // The last entry is checked by its own value too, so a table that ends in zeros can't
            // pass.
            EXPECT_EQ(channels[c][385], 0xFF) << k;
        }
    }
    iniparser_freedict(panel);
    delete si;
}

// The host tool lists every picture record of the run member by member.
TEST(ExampleBoardPictureToolTest, RunShowsEachPictureRecordWithItsMembers) {
    if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
    // Output and error text are kept apart, so messages on the error stream can't break up the
    // blocks searched for below.
    const testsupport::SplitCommandResult r = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"run", "--root", testsupport::ExampleBoardDir()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each text is searched for on its own, so the order of the list isn't checked. Within one
    // text the lines must follow one another directly: SetGammaTableCfg, for instance, has to come
    // right after SetFBLModeThreshold with its 148500000.
    for (const char* shown : {
             "vapi_syscfg_fetch::SetPQAutoNRParam\n  arg0:\n    LOW2MID_THR = 30\n"
             "    MID2LOW_THR = 25\n    MID2HIGH_THR = 60\n    HIGH2MID_THR = 55\n"
             "    DEBUG_LEVEL = 0\n",
             "vapi_syscfg_fetch::SetPanelInfoCfg\n  arg0:\n"
             "    m_pPanelName = \"PNL_KR55_1920x1080\"\n    m_bPanelDither = 1\n"
             "    m_ePanelLinkType = 1\n",
             "    m_wPanelWidth = 1920\n    m_wPanelHeight = 1080\n",
             "    m_dwPanelMaxDCLK = 160\n    m_dwPanelDCLK = 148\n    m_dwPanelMinDCLK = 130\n",
             "    bXCOutput120hzSGPanelFlag = 0\n  arg1 = 1\n  arg2 = 1\n  arg3:\n"
             "    u32PeriodPWM = 757\n    u32DutyPWM = 378\n",
             "    bPolPWM = 1\n    bBakclightFreq2Vfreq = 0\n"
             "vapi_syscfg_fetch::SetCustomerPQCfg\n  arg0 = "
             "\"/config/CUSTOMER_PQ_BIN/Main_Customer.bin\"\n"
             "  arg1 = 0\n",
             "vapi_syscfg_fetch::SetFBLModeThreshold\n  arg0 = 148500000\n"
             "vapi_syscfg_fetch::SetGammaTableCfg\n  arg0[0]:\n    u8RedTable = [0,",
             "    u8BlueTable = [",
             "vapi_syscfg_fetch::Set2DOverDriverTableCfg\n  arg0[0]:\n    u8Channel1 = [",
             "vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg\n  arg0[0]:\n    u8Channel1 = [",
             "vapi_pql::SetDLCInfo\n  arg0[0]:\n    u32DLCVersionInfo = 0\n    tLumaCurve = [",
             "  arg0[2]:\n    u32DLCVersionInfo = 0\n",
             "    bCGCCGainCtrl = 0\n    bEnableBLE = 1\n    bEnableWLE = 0\n",
             "    tDlcHistogramLimitCurve = [",
             "    ucDlcDiffBase_H = 20\n",
             "vapi_pql::SetColorMatrix\n  arg0:\n    tSDTVYuv2rgb = [1634,1192,0,-833,",
             "    tVgaColorCorrectionMatrix = [",
             "vapi_pql::SetPQCustomerBinFileFolderPath\n  arg0 = \"",
             "vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag\n  arg0 = ",
         }) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    }
}

}  // namespace
