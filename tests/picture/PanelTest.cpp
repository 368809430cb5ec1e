/*
 * Checks what SystemInfo::SetPanelInfo passes to the recorded SDK for given panel and board INI
 * texts. The tests put dictionaries into the service object through Load or Ini, make the call,
 * then look up recorded calls by name and compare their arguments. Records are compared as raw
 * bytes where a stray write must show, and through typed copies where single members matter. The
 * call log is shared state, so a test that makes the call twice resets it in between.
 */
#include <cstring>

#include "PictureFixture.h"

using testsupport::FatalLine;

namespace {

// Goes to FatalLine together with a line number. Both describe the place of the expected stop, so
// they must follow SetPanelInfo when its signature or position changes.
const char kSig[] = "VAPI_BOOL SystemInfo::SetPanelInfo()";

// The record a panel INI without keys gives: m_b... booleans true, ...Flag
// booleans false, link type 1, all bits of the TI bit mode set, the rest 0.
VAPI_PanelType DefaultPanel() {
    VAPI_PanelType p;
    // memset also clears the padding, which matters because the tests compare the record byte for
    // byte.
    std::memset(&p, 0, sizeof p);
    // A new VAPI_BOOL member that defaults to true has to be added to this list, or the byte
    // comparisons fail at its offset.
    for (VAPI_BOOL* b : {&p.m_bPanelDither,      &p.m_bPanelDualPort,     &p.m_bPanelSwapPort,
                         &p.m_bPanelSwapOdd_ML,  &p.m_bPanelSwapEven_ML,  &p.m_bPanelSwapOdd_RB,
                         &p.m_bPanelSwapEven_RB, &p.m_bPanelSwapLVDS_POL, &p.m_bPanelSwapLVDS_CH,
                         &p.m_bPanelPDP10BIT,    &p.m_bPanelLVDS_TI_MODE, &p.m_bPanelInvDCLK,
                         &p.m_bPanelInvDE,       &p.m_bPanelInvHSync,     &p.m_bPanelInvVSync,
                         &p.m_bPanelDeinterMode, &p.m_bPanelSwapOdd_RG,   &p.m_bPanelSwapEven_RG,
                         &p.m_bPanelSwapOdd_GB,  &p.m_bPanelSwapEven_GB,  &p.m_bPanelDoubleClk})
        *b = 1;
    p.m_ePanelLinkType = static_cast<VAPI_PNL_LINK_TYPE>(1);
    p.m_ucTiBitMode = static_cast<VAPI_PNL_TIBITMODE>(-1);
    return p;
}

// Copies an object's bytes into a vector, the form in which they are compared with the bytes of a
// recorded argument.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

class PanelTest : public picturetest::PictureTest {
protected:
    // The keys land under [panel] and [board], but a text may open further sections itself, as the
    // customer path and board tests do. The two pointers are overwritten without freeing, so a
    // second Load in one test must be preceded by freeing both dictionaries.
    void Load(const std::string& panelKeys, const std::string& boardKeys = "") {
        si->m_pPanelIni = Ini("/config/panel/p.ini", "[panel]\n" + panelKeys);
        si->m_pBoardIni = Ini("/config/board.ini", "[board]\n" + boardKeys);
    }
    // The panel record is argument 0 of SetPanelInfoCfg and the backlight record argument 3;
    // arguments 1 and 2 are plain numbers.
    const sdkstub::Arg& PanelArg() { return Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(0); }
    const sdkstub::Arg& BacklightArg() {
        return Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(3);
    }
};

TEST_F(PanelTest, PanelIniWithoutKeysGivesTheDefaultsInFourCallsInOrder) {
    Load("");
    EXPECT_EQ(si->SetPanelInfo(), 1);

    // Comparing the whole list catches an extra or missing call as well as a wrong order.
    EXPECT_EQ(testsupport::CallNames(),
              (std::vector<std::string>{
                  "vapi_syscfg_fetch::SetPanelLinkExtType", "vapi_syscfg_fetch::SetPanelInfoCfg",
                  "vapi_syscfg_fetch::SetCustomerPQCfg", "vapi_syscfg_fetch::SetCustomerPQCfg",
                  "vapi_syscfg_fetch::SetFBLModeThreshold"}));
    // 10 is the result without an m_ePanelLinkExtType key; the truncation test below gets 11 from
    // a key.
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetPanelLinkExtType").args.at(0).value, 10);

    const VAPI_PanelType expected = DefaultPanel();
    EXPECT_EQ(PanelArg().bytes, Bytes(&expected, sizeof expected));
    const sdkstub::Call& cfg = Only("vapi_syscfg_fetch::SetPanelInfoCfg");
    EXPECT_EQ(cfg.args.at(1).value, 1);
    EXPECT_EQ(cfg.args.at(2).value, 0);  // LVDS connect type

    // Every byte, padding included, is fixed: only bPolPWM defaults to true.
    PanelBacklightPWMInfo backlight;
    std::memset(&backlight, 0, sizeof backlight);
    backlight.bPolPWM = 1;
    EXPECT_EQ(BacklightArg().bytes, Bytes(&backlight, sizeof backlight));

    auto pq = sdkstub::Find("vapi_syscfg_fetch::SetCustomerPQCfg");
    ASSERT_EQ(pq.size(), 2u);
    // A missing path arrives as a null pointer, not as empty text. The second argument tells the
    // two calls apart: 0 goes with Main_pq_path, 1 with Sub_pq_path.
    EXPECT_EQ(pq[0]->args.at(0).kind, sdkstub::Arg::kNull);
    EXPECT_EQ(pq[0]->args.at(1).value, 0);
    EXPECT_EQ(pq[1]->args.at(0).kind, sdkstub::Arg::kNull);
    EXPECT_EQ(pq[1]->args.at(1).value, 1);
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetFBLModeThreshold").args.at(0).value, 148500000);
}

// The whole record is compared, so a store wider than its member would show up as a changed
// neighbour.
TEST_F(PanelTest, ValuesAreTruncatedToTheirMemberWidthWithoutTouchingNeighbours) {
    Load(
        "m_dwPanelDCLK = 300\n"
        "m_wPanelWidth = 70000\n"
        "m_ePanelLinkType = 7\n"
        "m_ucTiBitMode = 2\n"
        "m_dwPanelMaxSET = 0x12345678\n"
        "m_bPanelDither = 0\n"
        "m_bPanelDoubleClk = no\n"
        "bSGPanelFlag = 1\n"
        "bXCOutput120hzSGPanelFlag = yes\n"
        "m_ePanelLinkExtType = 65547\n");
    si->SetPanelInfo();

    VAPI_PanelType expected = DefaultPanel();
    // The prefix in a member's name does not give its width: m_dwPanelDCLK keeps 8 bits (300 - 256
    // = 44), while m_dwPanelMaxSET keeps all of 0x12345678.
    expected.m_dwPanelDCLK = 44;    // 300 & 0xFF
    expected.m_wPanelWidth = 4464;  // 70000 & 0xFFFF
    expected.m_ePanelLinkType = static_cast<VAPI_PNL_LINK_TYPE>(7);
    expected.m_ucTiBitMode = static_cast<VAPI_PNL_TIBITMODE>(2);
    expected.m_dwPanelMaxSET = 0x12345678;
    expected.m_bPanelDither = 0;
    // The text "no" counts as false just as 0 does, and "yes" below as true.
    expected.m_bPanelDoubleClk = 0;
    expected.bSGPanelFlag = 1;
    expected.bXCOutput120hzSGPanelFlag = 1;
    EXPECT_EQ(PanelArg().bytes, Bytes(&expected, sizeof expected));
    VAPI_PanelType got = PanelArg().As<VAPI_PanelType>();
    EXPECT_EQ(got.m_dwPanelDCLK, 44);
    EXPECT_EQ(got.m_wPanelWidth, 4464);
    // 65547 is 0x1000B; without the bits above the low 16 it is 0x000B, which is 11.
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetPanelLinkExtType").args.at(0).value, 11);
}

TEST_F(PanelTest, NameAndCustomerPathsAreTheDictionarysTexts) {
    Load(
        "m_pPanelName = PNL_KR55\n"
        "u32PeriodPWM = 0x1234\nu32DutyPWM = 99\nu16DivPWM = 70000\n"
        "u16MaxPWMvalue = 255\nu16MinPWMvalue = 16\nbPolPWM = 0\nbBakclightFreq2Vfreq = 1\n"
        "[CUSTOMER_PQ]\nMain_pq_path = /config/pq/Main.bin\nSub_pq_path = /config/pq/Sub.bin\n");
    si->SetPanelInfo();

    VAPI_PanelType got = PanelArg().As<VAPI_PanelType>();
    // On char pointers EXPECT_EQ compares addresses, so the record must point into the panel
    // dictionary itself. The name is therefore valid only as long as that dictionary is loaded.
    EXPECT_EQ(got.m_pPanelName,
              iniparser_getstring(si->m_pPanelIni, "panel:m_pPanelName", nullptr));
    EXPECT_EQ(PanelArg().ToJson()["m_pPanelName"], "PNL_KR55");

    PanelBacklightPWMInfo b = BacklightArg().As<PanelBacklightPWMInfo>();
    EXPECT_EQ(b.u32PeriodPWM, 0x1234u);
    EXPECT_EQ(b.u32DutyPWM, 99u);
    // 70000 does not fit into 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(b.u16DivPWM, 4464);
    EXPECT_EQ(b.u16MaxPWMvalue, 255);
    EXPECT_EQ(b.u16MinPWMvalue, 16);
    EXPECT_EQ(b.bPolPWM, 0);
    EXPECT_EQ(b.bBakclightFreq2Vfreq, 1);

    auto pq = sdkstub::Find("vapi_syscfg_fetch::SetCustomerPQCfg");
    ASSERT_EQ(pq.size(), 2u);
    EXPECT_EQ(pq[0]->args.at(0).text, "/config/pq/Main.bin");
    EXPECT_EQ(pq[1]->args.at(0).text, "/config/pq/Sub.bin");
}

TEST_F(PanelTest, BoardKeysAreReadFromTheBoardIniOnly) {
    // The text brings its own section headers, so the same string can be appended to either INI.
    const std::string boardKeys =
        "[PanelRelativeSetting]\nm_u16BOARD_LVDS_CONNECT_TYPE = 0x10002\nm_u8BOARD_PWM_PORT = 3\n"
        "[FBL_SETTINGS]\nFBL_THRESHOLD = 0x90000000\n";
    Load(boardKeys);  // in the panel INI: no effect
    si->SetPanelInfo();
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(2).value, 0);
    EXPECT_EQ(BacklightArg().As<PanelBacklightPWMInfo>().m_u8BOARD_PWM_PORT, 0);
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetFBLModeThreshold").args.at(0).value, 148500000);

    // Load would drop the old pointers, and TearDown frees only what they hold at the end. The log
    // is emptied too, so that the lookups below see the second run alone.
    iniparser_freedict(si->m_pPanelIni);
    iniparser_freedict(si->m_pBoardIni);
    sdkstub::Reset();
    Load("", boardKeys);
    si->SetPanelInfo();
    // 0x10002 & 0xFFFF = 2.
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetPanelInfoCfg").args.at(2).value, 2);  // low 16 bits
    EXPECT_EQ(BacklightArg().As<PanelBacklightPWMInfo>().m_u8BOARD_PWM_PORT, 3);
    // Unsigned lookup: above the signed range.
    EXPECT_EQ(Only("vapi_syscfg_fetch::SetFBLModeThreshold").args.at(0).value, 0x90000000ll);
}

TEST_F(PanelTest, MissingDictionariesAreFatalBeforeAnythingReachesTheSdk) {
    si->m_pPanelIni = Ini("/config/panel/p.ini", "[panel]\n");
    // With only the panel dictionary loaded, the missing board dictionary stops the call at 1702;
    // the reverse case below stops at 1708.
    EXPECT_FATAL(si->SetPanelInfo(), FatalLine(kSig, 1702));

    iniparser_freedict(si->m_pPanelIni);
    // Without this, TearDown would free the dictionary a second time.
    si->m_pPanelIni = nullptr;
    si->m_pBoardIni = Ini("/config/board.ini", "[board]\n");
    EXPECT_FATAL(si->SetPanelInfo(), FatalLine(kSig, 1708));

    // The same without ending the process, to see that the SDK got nothing.
    SystemInfo_SetFatalHandler([](const char*, int line) { throw line; });
    // The handler leaves SetPanelInfo by throwing the line number, so the log can be examined in
    // this same process.
    EXPECT_THROW(si->SetPanelInfo(), int);
    // The handler outlives the test object, so it is taken out before other tests run.
    SystemInfo_SetFatalHandler(nullptr);
    EXPECT_TRUE(sdkstub::Calls().empty());
}

}  // namespace
