/*
 * Checks how LoadIniFile and PreLoadSystemIni turn the board's INI files into the global record
 * SysIniBlock, and how the INI version checks end. Tests write the files before loading, because
 * PreLoadSystemIni works on the dictionaries that LoadIniFile left in the object. Results are read
 * from the record, the getters and the SDK stub's log. Failing cases run inside EXPECT_FATAL,
 * which compares the fatal text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FatalTest.h"
#include "IniAccess.h"
#include "MinimalBoardFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

const char kPreLoadSig[] = "VAPI_BOOL SystemInfo::PreLoadSystemIni()";

// PQBinPathName must start one byte after the space of two pointers: offset 17 with 8-byte
// pointers, 9 with 4-byte ones. A change that shifts it stops the build.
static_assert(offsetof(SysIniBlock_t, PQBinPathName) == 2 * sizeof(void*) + 1, "record layout");

class SystemRecordTest : public systeminfotest::MinimalBoardTest {
protected:
    // Appends to the model already there, so a section may appear twice. For a repeated key the
    // later value wins, which lets a test override the minimal board.
    void AddToModel(const std::string& text) {
        board.Write("/config/model/m.ini", board.Read("/config/model/m.ini") + text);
    }
    // The order matters: the second call needs the dictionaries opened by the first. A failed
    // ASSERT returns from this helper only, and the calling test goes on.
    void Load() {
        si->LoadIniFile();
        ASSERT_EQ(si->PreLoadSystemIni(), 1);
    }
};

TEST_F(SystemRecordTest, FillsEveryFieldFromTheModel) {
    // Among the keys whose defaults are checked in MissingKeysTakeTheirDefaults, only bOdBinFlags
    // and b3DOverScanEnable end with the same value here. For the others, a key that was not read
    // would show up as its default.
    AddToModel(
        "[panel]\nbPQUseDefaultValue = 0\ngammaTableNo = 3\nbUseCustomerScreenMuteColor = 1\n"
        "u8NoSignalColor = 0x102\nu8FrameColorRU = 1\nu8FrameColorGY = 2\nu8FrameColorBV = 3\n"
        "[GAMMA_BIN]\nbGammaBinFlags = 0\n[OD_BIN]\nbOdBinFlags = 2\n[TCON_BIN]\nbTconBinFlags = "
        "0\n"
        "[Tuner]\nTunerSelectNo = 258\nTunerSawType = 2\n[AudioAmp]\nAudioAmpSelect = 4\n"
        "[Pelta]\nPeltaEnable = yes\nPeltaSelect = 5\n[MEMCPanel]\nMEMCPanelEnable = 1\n"
        "MEMCPanelSelect = 6\n[MISC]\nbDotByDotAble = 1\nAVSyncDelay = -40\n"
        "[MISC_MIRROR_CFG]\nMIRROR_VIDEO = 1\nMIRROR_VIDEO_TYPE = 3\n"
        "[3DOverScan]\nb3DOverScanEnable = 0\n[hbbtv]\nhbbtvDelayInitFlag = 0\n"
        "[PANEL_SWING_LEVEL]\nSWING_LEVEL = 320\n[StorageHDCP]\npHDCPFileName = "
        "/config/hdcp.bin\n");
    Load();
    const SysIniBlock_t& b = SysIniBlock;
    EXPECT_EQ(b.gModelName, nullptr);
    ASSERT_NE(b.m_pPanelName, nullptr);
    EXPECT_STREQ(b.m_pPanelName, "/config/panel/p.ini");
    ASSERT_NE(b.pHDCPFileName, nullptr);
    EXPECT_STREQ(b.pHDCPFileName, "/config/hdcp.bin");
    EXPECT_EQ(b.bPQUseDefaultValue, 0);
    EXPECT_STREQ(b.PQBinPathName, "/config/pq/");
    EXPECT_EQ(b.gammaTableNo, 3);
    EXPECT_EQ(b.bGammaBinFlags, 0);
    // The key holds 2 but the record holds 1, and the SDK is sent that 1 as well.
    EXPECT_EQ(b.bOdBinFlags, 1);
    EXPECT_EQ(b.bTconBinFlags, 0);
    EXPECT_EQ(b.TunerSelectNo, 2);  // 258 cut to 8 bits
    EXPECT_EQ(b.TunerSawType, 2);
    EXPECT_EQ(b.AudioAmpSelect, 4);
    // The key is written as yes, which reads as 1.
    EXPECT_EQ(b.PeltaEnable, 1);
    EXPECT_EQ(b.PeltaSelect, 5);
    EXPECT_EQ(b.MEMCPanelEnable, 1);
    EXPECT_EQ(b.MEMCPanelSelect, 6);
    EXPECT_EQ(b.bDotByDotAble, 1);
    EXPECT_EQ(b.AVSyncDelay, -40);
    EXPECT_EQ(b.MIRROR_VIDEO, 1);
    EXPECT_EQ(b.MIRROR_VIDEO_TYPE, 3);
    EXPECT_EQ(b.b3DOverScanEnable, 0);
    EXPECT_EQ(b.hbbtvDelayInitFlag, 0);
    EXPECT_EQ(b.bUseCustomerScreenMuteColor, 1);
    // 0x102 is 258, and cut to 8 bits that leaves 2.
    EXPECT_EQ(b.u8NoSignalColor, 2);
    EXPECT_EQ(b.u8FrameColorRU, 1);
    EXPECT_EQ(b.u8FrameColorGY, 2);
    EXPECT_EQ(b.u8FrameColorBV, 3);
    EXPECT_STREQ(b.PanelName, "PNL_TEST");
    EXPECT_EQ(si->GetSwingLevel(), 320);
    EXPECT_EQ(si->GetTunerSelect(), 2);
    // The overdrive flag reaches the SDK as soon as it is read.
    auto od = sdkstub::Find("vapi_syscfg_fetch::SetOverDriverBinFlag");
    ASSERT_EQ(od.size(), 1u);
    EXPECT_EQ(od[0]->args.at(0).value, 1);
}

TEST_F(SystemRecordTest, MissingKeysTakeTheirDefaults) {
    // The fill shows which fields the load really writes: one it skipped would still hold 0x5A
    // bytes instead of its default. The two string pointers go back to null because the record's
    // strings get released, and a pointer made of 0x5A bytes must not be freed.
    std::memset(&SysIniBlock, 0x5A, sizeof SysIniBlock);
    SysIniBlock.m_pPanelName = nullptr;
    SysIniBlock.pHDCPFileName = nullptr;
    // Replaces the whole model instead of appending, so only the paths are present and the
    // optional keys are missing.
    board.Write(
        "/config/model/m.ini",
        "[panel]\nm_pPanelName = /config/panel/p.ini\nPQBinPathName = /config/pq/\n"
        "[board]\nm_pBoardName = /config/board.ini\n[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
        "[ColorMatrix]\nMatrixName = /config/ColorMatrix/ColorMatrix.ini\n"
        "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n");
    Load();
    const SysIniBlock_t& b = SysIniBlock;
    EXPECT_EQ(b.pHDCPFileName, nullptr);
    // 255 is what -1 becomes in an unsigned byte; gammaTableNo is wider and keeps the -1.
    EXPECT_EQ(b.bPQUseDefaultValue, 255);
    EXPECT_EQ(b.gammaTableNo, -1);
    EXPECT_EQ(b.bGammaBinFlags, 1);
    EXPECT_EQ(b.bOdBinFlags, 1);
    EXPECT_EQ(b.bTconBinFlags, 1);
    EXPECT_EQ(b.TunerSelectNo, 255);
    // The record keeps 255, but the getter turns it into 0.
    EXPECT_EQ(si->GetTunerSelect(), 0);
    EXPECT_EQ(b.TunerSawType, 255);
    EXPECT_EQ(b.AudioAmpSelect, 255);
    EXPECT_EQ(b.PeltaEnable, 0);
    EXPECT_EQ(b.PeltaSelect, 255);
    EXPECT_EQ(b.MEMCPanelEnable, 0);
    EXPECT_EQ(b.MEMCPanelSelect, 255);
    EXPECT_EQ(b.bDotByDotAble, 0);
    EXPECT_EQ(b.AVSyncDelay, 0);
    EXPECT_EQ(b.MIRROR_VIDEO, 0);
    EXPECT_EQ(b.MIRROR_VIDEO_TYPE, 0);
    // A missing key gives 0 here, although the field starts as 1 before any load.
    EXPECT_EQ(b.b3DOverScanEnable, 0);
    EXPECT_EQ(b.hbbtvDelayInitFlag, 1);
    EXPECT_EQ(b.bUseCustomerScreenMuteColor, 0);
    EXPECT_EQ(b.u8NoSignalColor, 0);
    EXPECT_EQ(si->GetSwingLevel(), 250);
    // Fixed texts, the rest of each field zero.
    EXPECT_EQ(std::string(b.BoardName, sizeof b.BoardName),
              std::string("BD_QEL_KR_VT7714_305") + std::string(12, '\0'));
    // The whole array is compared, not just the text, so no 0x5A byte may remain: 4 characters and
    // 28 zeros fill 32 bytes, as 20 and 12 do for BoardName.
    EXPECT_EQ(std::string(b.SoftWareVer, sizeof b.SoftWareVer),
              std::string("0001") + std::string(28, '\0'));
    // 11 characters and 53 zeros fill the 64 bytes.
    EXPECT_EQ(std::string(b.PQBinPathName, sizeof b.PQBinPathName),
              std::string("/config/pq/") + std::string(53, '\0'));
    // Not filled by the library.
    for (U8 r : b.u8Reserved1) EXPECT_EQ(r, 0x5A);
    // Without a TypeID in the system INI no default is sent; the call is left out.
    EXPECT_TRUE(sdkstub::Find("vapi_syscfg_fetch::Set_Eeprom_Type").empty());
}

TEST_F(SystemRecordTest, EepromTypeFromSysIniGoesToTheSdkFirst) {
    board.Write("/config/sys.ini", board.Read("/config/sys.ini") + "[eeprom]\nTypeID = 0x103\n");
    Load();
    auto eeprom = sdkstub::Find("vapi_syscfg_fetch::Set_Eeprom_Type");
    ASSERT_EQ(eeprom.size(), 1u);
    // 0x103 is 259, and cut to 8 bits that leaves 3.
    EXPECT_EQ(eeprom[0]->args.at(0).value, 3);
    std::vector<std::string> names = testsupport::CallNames();
    // Gives the first call of that name. Both iterators point into the same vector, so the smaller
    // one is the earlier call.
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n); };
    EXPECT_LT(at("vapi_syscfg_fetch::Set_Eeprom_Type"),
              at("vapi_syscfg_fetch::SetOverDriverBinFlag"));
}

TEST_F(SystemRecordTest, PanelNameKeepsAtMost63Characters) {
    const std::string longName(80, 'N');
    // The field has 64 bytes, 63 characters and the ending zero. Names of 62 and 63 characters are
    // kept whole, 64 and 80 are cut to 63, and length 0 gives an empty name.
    for (size_t len : {0, 62, 63, 64, 80}) {
        std::string name = longName.substr(0, len);
        board.Write("/config/panel/p.ini", "[panel]\nm_pPanelName = " + name + "\n");
        // Without this fill, a zero left by the round before could hide a missing terminator at
        // index 63.
        std::memset(SysIniBlock.PanelName, 'Z', sizeof SysIniBlock.PanelName);
        Load();
        EXPECT_EQ(std::string(SysIniBlock.PanelName), name.substr(0, 63)) << len;
        EXPECT_EQ(SysIniBlock.PanelName[63], '\0') << len;
        // Releases this round's dictionaries before the next round loads the files again.
        si->FreeIniFile();
    }
    // A panel INI without the key leaves the name empty.
    board.Write("/config/panel/p.ini", "[panel]\n");
    // Filled again so that all 64 zeros checked below must come from this load.
    std::memset(SysIniBlock.PanelName, 'Z', sizeof SysIniBlock.PanelName);
    Load();
    EXPECT_EQ(std::string(SysIniBlock.PanelName, 64), std::string(64, '\0'));
}

TEST_F(SystemRecordTest, PQFolderUpTo63Characters) {
    // 8 + 54 + 1 = 63 characters, the longest folder that fits with its ending zero. A longer one
    // is not cut like the panel name but is fatal, as RequiredItemsAreFatal shows with 64.
    const std::string path63 = "/config/" + std::string(54, 'p') + "/";
    ASSERT_EQ(path63.size(), 63u);
    AddToModel("[panel]\nPQBinPathName = " + path63 + "\n");  // the later value wins
    Load();
    EXPECT_EQ(std::string(SysIniBlock.PQBinPathName), path63);
    EXPECT_STREQ(si->GetPQPathName(), path63.c_str());
}

TEST_F(SystemRecordTest, RequiredItemsAreFatal) {
    // The rows that rewrite the model build it from this text, so they do not depend on what an
    // earlier row wrote.
    const std::string model = board.Read("/config/model/m.ini");
    const std::string pq = "PQBinPathName = /config/pq/\n";
    // arrange runs between LoadIniFile and PreLoadSystemIni and takes away or spoils what the
    // second call requires; expected is the fatal text that must follow.
    struct Row {
        std::function<void()> arrange;
        std::string expected;
    } rows[] = {
        {[&] { si->FreeIniFile(); }, FatalLine(kPreLoadSig, 1265)},
        {[&] { si->m_pModelIniName = nullptr; },
         "ERROR: The model name is empty.\n" + FatalLine(kPreLoadSig, 1271)},
        {[&] {
             // The object holds the only pointer to the dictionary, so it is freed here, and the
             // null tells PreLoadSystemIni that no model is loaded.
             iniparser_freedict(si->m_pModelIni);
             si->m_pModelIni = nullptr;
         },
         FatalLine(kPreLoadSig, 1299)},
        {[&] {
             iniparser_freedict(si->m_pPanelIni);
             si->m_pPanelIni = nullptr;
         },
         FatalLine(kPreLoadSig, 1454)},
        {[&] {
             iniparser_freedict(si->m_pModelIni);
             // LoadIniFile has already read the old file, so the changed one must be loaded into
             // the object by hand. The erase works on a copy, because model is shared with the
             // next row.
             board.Write("/config/model/m.ini",
                         std::string(model).erase(model.find(pq), pq.size()));
             si->m_pModelIni = ini::Load("/config/model/m.ini");
         },
         FatalLine(kPreLoadSig, 1445)},
        {[&] {
             iniparser_freedict(si->m_pModelIni);
             // 8 + 55 + 1 = 64 characters, one too many for the field with its ending zero. The
             // key comes after the valid one and so overrides it.
             board.Write("/config/model/m.ini", model + "[panel]\nPQBinPathName = /config/" +
                                                    std::string(55, 'p') + "/\n");
             si->m_pModelIni = ini::Load("/config/model/m.ini");
         },
         FatalLine(kPreLoadSig, 1449)},
    };
    for (const Row& r : rows) {
        EXPECT_FATAL(
            {
                si->LoadIniFile();
                r.arrange();
                si->PreLoadSystemIni();
            },
            r.expected);
    }
}

TEST_F(SystemRecordTest, CurrentVersionAndVersionlessPanelPass) {
    board.Write("/config/DLC/DLC.ini", "[IniVersion]\nVer = 2\n");
    si->LoadIniFile();
    // These checks return nothing; passing means that no fatal error ends the test.
    si->CheckVersionAndSetDefaultValue(E_INI_TYPE_SYSTEM);
    si->CheckVersionAndSetDefaultValue(E_INI_TYPE_DLC);
    si->CheckVersionAndSetDefaultValue(E_INI_TYPE_COLOR_MATRIX);
    // The panel filler does nothing, so a panel INI without a version passes.
    ASSERT_FALSE(ini::Has(si->m_pPanelIni, "IniVersion:Ver"));
    si->CheckVersionAndSetDefaultValue(E_INI_TYPE_PANEL);
    si->FillNewStructDefaultValue(E_INI_TYPE_PANEL, 1);
}

TEST_F(SystemRecordTest, ModelWithoutAValidVersionStopsTheConfiguration) {
    const std::string sysDefault = "Wrong SetSystemIniDefaultValue (ver = 1)!\n" +
                                   FatalLine("void SystemInfo::SetSystemIniDefaultValue(int)", 201);
    // Four ways to lack a valid version: zero, negative, absent and not a number. The message says
    // ver = 1 for all four, so that number is not the one in the file.
    for (const char* version :
         {"[IniVersion]\nVer = 0\n", "[IniVersion]\nVer = -2\n", "", "[IniVersion]\nVer = new\n"}) {
        board.Write("/config/model/m.ini",
                    "[panel]\nm_pPanelName = /config/panel/p.ini\nPQBinPathName = /config/pq/\n"
                    "[board]\nm_pBoardName = /config/board.ini\n"
                    "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
                    "[ColorMatrix]\nMatrixName = /config/ColorMatrix/ColorMatrix.ini\n"
                    "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n" +
                        std::string(version));
        // Goes through SetSystemInfo rather than the check itself, to show that the sequence runs
        // the check and stops there.
        EXPECT_FATAL(si->SetSystemInfo(), sysDefault);
    }
}

TEST_F(SystemRecordTest, VersionCheckFatalPaths) {
    si->LoadIniFile();
    // iniparser keeps section and key names in lower case, so this is the file's IniVersion:Ver.
    // Only the loaded dictionary changes, not the file.
    iniparser_unset(si->m_pDlcIni, "iniversion:ver");
    iniparser_unset(si->m_pColorMatrixIni, "iniversion:ver");
    EXPECT_FATAL(si->CheckVersionAndSetDefaultValue(E_INI_TYPE_DLC),
                 FatalLine("void SystemInfo::SetDCLIniDefaultValue(int)", 238));
    // The DLC type above ends in a function of its own, while the colour matrix has no case in the
    // filler and ends as a wrong type, number 3.
    EXPECT_FATAL(si->CheckVersionAndSetDefaultValue(E_INI_TYPE_COLOR_MATRIX),
                 "Wrong FillNewStructDefaultValue type(type = 3)!\n" +
                     FatalLine("void SystemInfo::FillNewStructDefaultValue(IniType, int)", 260));
    // An unknown type is stopped by the check itself: the message names the filler, but the
    // signature is that of CheckVersionAndSetDefaultValue.
    EXPECT_FATAL(si->CheckVersionAndSetDefaultValue(static_cast<IniType>(7)),
                 "Wrong FillNewStructDefaultValue type(type = 7)!\n" +
                     FatalLine("void SystemInfo::CheckVersionAndSetDefaultValue(IniType)", 310));
    EXPECT_FATAL(si->FillNewStructDefaultValue(static_cast<IniType>(-1), 1),
                 "Wrong FillNewStructDefaultValue type(type = -1)!\n" +
                     FatalLine("void SystemInfo::FillNewStructDefaultValue(IniType, int)", 260));
    // Called directly with 5, the message shows 5: it prints the argument it was given.
    EXPECT_FATAL(si->SetSystemIniDefaultValue(5),
                 "Wrong SetSystemIniDefaultValue (ver = 5)!\n" +
                     FatalLine("void SystemInfo::SetSystemIniDefaultValue(int)", 201));
    // With the dictionaries released, even a known type ends at the error for a file that is not
    // open. This comes last because the cases above need the loaded files.
    si->FreeIniFile();
    EXPECT_FATAL(si->CheckVersionAndSetDefaultValue(E_INI_TYPE_PANEL),
                 "Can not open ini file. \n" +
                     FatalLine("void SystemInfo::CheckVersionAndSetDefaultValue(IniType)", 316));
}

}  // namespace
