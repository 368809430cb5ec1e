// The picture files of the example board load whole: a line over iniparser's
// limit, a wrong file length or a bad value would show here first.
#include "PictureFixture.h"

namespace {

class ExampleBoardPictureTest : public picturetest::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        board.CopyExampleBoard();
        si->m_pModelIni = ini::Load("/config/model/Customer_KR55.ini");
        ASSERT_NE(si->m_pModelIni, nullptr);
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
    VAPI_PanelType panel =
        Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(0).As<VAPI_PanelType>();
    EXPECT_EQ(panel.m_wPanelWidth, 1920);
    EXPECT_EQ(panel.m_wPanelHeight, 1080);

    // The panel INI's own tables, though the model chooses the binary file.
    si->SetGammaTableCfg(0);
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(1).value, 3);
    sdkstub::Reset();

    testing::internal::CaptureStdout();
    EXPECT_EQ(si->LoadGammaBinInfo(), 1);
    EXPECT_EQ(si->LoadOverDriverBinInfo(), 1);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    const std::string gammaFile =
        board.Read(ini::GetString(si->m_pModelIni, "GAMMA_BIN:GAMMA_FILE_0", ""));
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetGammaTableCfg").args.at(0).bytes,
              std::vector<uint8_t>(gammaFile.begin(), gammaFile.end()));
    EXPECT_EQ(Only("vapi_syscfg_fetch::Set2DOverDriverTableCfg").args.at(1).value, 1);
    EXPECT_EQ(Only("vapi_syscfg_fetch::Set3DSecondOverDriverTableCfg").args.at(1).value, 1);

    si->SetDLCInfo();
    EXPECT_GE(Only("vapi_pql::SetDLCInfo").args.at(1).value, 3);
    si->SetColorMatrix();
    EXPECT_EQ(Only("vapi_pql::SetColorMatrix").args.at(0).As<VAPI_COLOR_MATRIX>().tSDTVYuv2rgb[3],
              -0x341);
}

}  // namespace
