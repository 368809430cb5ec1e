/*
 * Checks how the EDID records of four HDMI ports and one VGA port are built from model INI
 * sections and binary files, then handed to the SDK stub. A test writes images and INI text to the
 * board, loads the model, runs a step and reads the single recorded call back as structs. Flags
 * and file bytes fail independently: a bad file leaves the bytes zero but keeps the flags, and a
 * missing or unreadable flag becomes 0xFF. Looping tests clear the call log and free the model
 * between cases, because the helpers that fetch records insist on exactly one call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FatalTest.h"
#include "IniAccess.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

// Bytes 0, 1, 2 ... (mod 251, so that no block repeats the previous one).
std::vector<uint8_t> Image(size_t size, uint8_t seed) {
    // The seed shifts the whole pattern, so one port's bytes cannot pass for another's. With seed
    // 2, byte 0 is 2 and byte 249 wraps to (249 + 2) % 251 = 0.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i + seed) % 251);
    return bytes;
}

// The caller gives the length because an HDMI record is checked over 256 bytes and a VGA record
// over 128.
bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

class EdidTest : public testsupport::ServiceTest {
protected:
    // Returns an empty vector after noting a failure when the step made no call or several, so
    // callers assert the size before indexing. ADD_FAILURE with a return is used because the
    // ASSERT macros work only in functions returning void.
    std::vector<HDMI_EDID_Info_t> HdmiRecordsSent() {
        std::vector<const sdkstub::Call*> calls =
            sdkstub::Find("vapi_syscfg_fetch::SetHDMIEDIDInfoSet");
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " HDMI EDID calls";
            return {};
        }
        EXPECT_EQ(calls[0]->args.at(1).value, 4);
        return calls[0]->args.at(0).AsArray<HDMI_EDID_Info_t>();
    }
    // On a wrong number of calls the failure is noted and a zeroed record returned, so the
    // caller's own comparisons can still run.
    VGA_EDID_Info_t VgaRecordSent() {
        std::vector<const sdkstub::Call*> calls =
            sdkstub::Find("vapi_syscfg_fetch::SetVGAEDIDInfo");
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " VGA EDID calls";
            return {};
        }
        return calls[0]->args.at(0).As<VGA_EDID_Info_t>();
    }
};

TEST_F(EdidTest, FourPortsInOrderWhateverFailed) {
    // The three images are exactly long enough, too long and too short for a 256-byte record. Only
    // the short one is refused; port 3 gets no file.
    board.WriteBytes("/config/edid/hdmi1.bin", Image(256, 1));
    board.WriteBytes("/config/edid/hdmi2.bin", Image(300, 2));
    board.WriteBytes("/config/edid/hdmi4.bin", Image(128, 4));
    UseModel(
        "[HDMI_EDID_1]\nbEDIDEnabled = 1\nbUseDefaultValue = 0\nbCECEnabled = yes\n"
        "u16CECPhyAddr_1 = 0x1000\nu8CECPhyAddrIdxL_1 = 1\nu8CECPhyAddrIdxH_1 = 0x10\n"
        "HDMI_EDID_File = /config/edid/hdmi1.bin\n"
        // Port 2: the CEC keys without their port suffix are not its keys.
        "[HDMI_EDID_2]\nbEDIDEnabled = maybe\nbUseDefaultValue = n\nbCECEnabled = 0\n"
        "u16CECPhyAddr = 0x2000\nu8CECPhyAddrIdxL_2 = 0x103\nu8CECPhyAddrIdxH_2 = 2\n"
        "u16CECPhyAddr_1 = 0x7777\nHDMI_EDID_File = /config/edid/hdmi2.bin\n"
        // Port 3: no section at all.
        "[HDMI_EDID_4]\nbEDIDEnabled = 1\nbUseDefaultValue = 1\nbCECEnabled = 1\n"
        "u16CECPhyAddr_4 = 0x10000\nu8CECPhyAddrIdxL_4 = 4\nu8CECPhyAddrIdxH_4 = 40\n"
        "HDMI_EDID_File = /config/edid/hdmi4.bin\n");

    // Messages appear in port order and number the ports from 1. A file of the wrong length prints
    // one line, while a file that cannot be opened prints a second "Failed" line. The step still
    // returns 1 with two ports unread, and all four records are sent.
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->SetHDMIEDIDInfoSet(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can't open HDMI EDID 3 File!\n"
              "Load HDMI EDID 3 Failed!\n"
              "Read an error length in the Bin file! (HDMI EDID 4)\n");

    std::vector<HDMI_EDID_Info_t> r = HdmiRecordsSent();
    ASSERT_EQ(r.size(), 4u);
    // Numbers are cut to the width of their field: 0x103 in a U8 leaves 0x03, and 0x10000 in a U16
    // leaves 0x0000. A key that is absent leaves 0xFF or 0xFFFF, so port 3, without a section, is
    // all ones, and port 2's address stays 0xFFFF because neither of its address keys ends in _2.
    struct Expected {
        U8 enabled, useDefault, cec;
        U16 addr;
        U8 idxL, idxH;
    } expected[4] = {
        {1, 0, 1, 0x1000, 1, 0x10},
        {0xFF, 0, 0, 0xFFFF, 0x03, 2},
        {0xFF, 0xFF, 0xFF, 0xFFFF, 0xFF, 0xFF},
        {1, 1, 1, 0x0000, 4, 40},
    };
    for (int port = 0; port < 4; ++port) {
        SCOPED_TRACE(port + 1);
        EXPECT_EQ(r[port].bEDIDEnabled, expected[port].enabled);
        EXPECT_EQ(r[port].bUseDefaultValue, expected[port].useDefault);
        EXPECT_EQ(r[port].bCECEnabled, expected[port].cec);
        // The cast compares the address as an unsigned 16-bit number, so an unset one matches
        // 0xFFFF even if the field is signed.
        EXPECT_EQ(static_cast<U16>(r[port].u16CECPhyAddr), expected[port].addr);
        EXPECT_EQ(r[port].u8CECPhyAddrIdxL, expected[port].idxL);
        EXPECT_EQ(r[port].u8CECPhyAddrIdxH, expected[port].idxH);
    }
    EXPECT_EQ(std::vector<uint8_t>(r[0].u8EDIDData, r[0].u8EDIDData + 256), Image(256, 1));
    // A longer file gives its first 256 bytes.
    EXPECT_EQ(std::vector<uint8_t>(r[1].u8EDIDData, r[1].u8EDIDData + 256), Image(256, 2));
    EXPECT_TRUE(AllZero(r[2].u8EDIDData, 256));
    EXPECT_TRUE(AllZero(r[3].u8EDIDData, 256));
}

TEST_F(EdidTest, HdmiFileProblems) {
    // An empty value counts as having no file name, a name without a file fails on opening, and an
    // empty file opens but fails the length check. Each stage has its own message.
    struct Case {
        const char* fileLine;
        const char* output;
    } cases[] = {
        {"HDMI_EDID_File =\n", "Can't open HDMI EDID 1 File!\nLoad HDMI EDID 1 Failed!\n"},
        {"HDMI_EDID_File = /config/edid/none.bin\n",
         "BIN file open error!\nLoad HDMI EDID 1 Failed!\n"},
        {"HDMI_EDID_File = /config/edid/empty.bin\n",
         "Read an error length in the Bin file! (HDMI EDID 1)\n"},
    };
    board.WriteBytes("/config/edid/empty.bin", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileLine);
        // Drops the previous case's call, since HdmiRecordsSent accepts only one in the log.
        sdkstub::Reset();
        UseModel(std::string("[HDMI_EDID_1]\nbEDIDEnabled = 1\n") + c.fileLine);
        testing::internal::CaptureStdout();
        si->SetHDMIEDIDInfoSet();
        std::string out = testing::internal::GetCapturedStdout();
        // Ports 2 to 4 have no section in these files.
        EXPECT_EQ(out.substr(0, std::strlen(c.output)), c.output);
        std::vector<HDMI_EDID_Info_t> r = HdmiRecordsSent();
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0].bEDIDEnabled, 1);  // flags read before the file stay
        EXPECT_TRUE(AllZero(r[0].u8EDIDData, 256));
        // Frees this case's dictionary and clears the pointer, so the next case starts without a
        // model and nothing keeps the freed address.
        iniparser_freedict(si->m_pModelIni);
        si->m_pModelIni = nullptr;
    }
}

TEST_F(EdidTest, PortIndexOutOfRange) {
    UseModel("[HDMI_EDID_1]\nbEDIDEnabled = 1\n");
    HDMI_EDID_Info_t info;
    // Valid indexes run from 0 to 3, so -1 and 4 lie just outside on either side. The 0xAB fill
    // makes a write to the flag visible, because a refused index has to leave it alone.
    std::memset(&info, 0xAB, sizeof info);
    for (int index : {-1, 4}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->LoadHDMIEDIDInfo(&info, si->m_pModelIni, index), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of range!\n");
    }
    EXPECT_EQ(info.bEDIDEnabled, 0xAB);
}

TEST_F(EdidTest, Vga) {
    // The cases cover a file longer than the 128-byte record, one a single byte short at 127, a
    // name without a file, and no name at all. An absent bUseDefaultValue and the value "maybe"
    // both end up as 0xFF.
    struct Case {
        const char* model;
        std::vector<uint8_t> file;  // written as /config/edid/vga.bin when not empty
        const char* output;
        U8 enabled, useDefault;
        bool bytesRead;
    } cases[] = {
        {"[VGA_EDID]\nbEDIDEnabled = 1\nbUseDefaultValue = 0\nVGA_EDID_File = "
         "/config/edid/vga.bin\n",
         Image(200, 9), "", 1, 0, true},
        {"[VGA_EDID]\nbEDIDEnabled = 1\nbUseDefaultValue = 0\nVGA_EDID_File = "
         "/config/edid/vga.bin\n",
         Image(127, 9), "Read an error length in the Bin file! (VGA EDID)\n", 1, 0, false},
        {"[VGA_EDID]\nbEDIDEnabled = true\nVGA_EDID_File = /config/edid/none.bin\n",
         {},
         "BIN file open error!\nLoad VGA EDID ifno failed!\n",
         1,
         0xFF,
         false},
        {"[VGA_EDID]\nbUseDefaultValue = maybe\n",
         {},
         "Can't open VGA EDID file!\nLoad VGA EDID ifno failed!\n",
         0xFF,
         0xFF,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        sdkstub::Reset();
        // Removes the image an earlier case may have written, so each case sees only its own file.
        board.Remove("/config/edid");
        if (!c.file.empty()) board.WriteBytes("/config/edid/vga.bin", c.file);
        UseModel(c.model);
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->SetVGAEDIDInfo(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        VGA_EDID_Info_t r = VgaRecordSent();
        EXPECT_EQ(r.bEDIDEnabled, c.enabled);
        EXPECT_EQ(r.bUseDefaultValue, c.useDefault);
        // A byte depends only on its index and seed, so the first 128 bytes of Image(200, 9) equal
        // Image(128, 9).
        if (c.bytesRead)
            EXPECT_EQ(std::vector<uint8_t>(r.u8EDIDData, r.u8EDIDData + 128), Image(128, 9));
        else
            EXPECT_TRUE(AllZero(r.u8EDIDData, 128));
        iniparser_freedict(si->m_pModelIni);
        si->m_pModelIni = nullptr;
    }
}

// No model is loaded here. The steps check the member themselves before calling a loader, so the
// loaders' own null checks can be reached only by calling them directly with nullptr.
TEST_F(EdidTest, MissingModelIsFatal) {
    const std::string hdmiLoad =
        "VAPI_BOOL SystemInfo::LoadHDMIEDIDInfo(HDMI_EDID_Info_t*, void*, int)";
    const std::string vgaLoad = "VAPI_BOOL SystemInfo::LoadVGAEDIDInfo(VGA_EDID_Info_t*, void*)";
    HDMI_EDID_Info_t hdmi{};
    VGA_EDID_Info_t vga{};
    EXPECT_FATAL(si->SetHDMIEDIDInfoSet(),
                 FatalLine("VAPI_BOOL SystemInfo::SetHDMIEDIDInfoSet()", 5440));
    EXPECT_FATAL(si->SetVGAEDIDInfo(), FatalLine("VAPI_BOOL SystemInfo::SetVGAEDIDInfo()", 5462));
    EXPECT_FATAL(si->LoadHDMIEDIDInfo(&hdmi, nullptr, 0), FatalLine(hdmiLoad, 5318));
    EXPECT_FATAL(si->LoadVGAEDIDInfo(&vga, nullptr), FatalLine(vgaLoad, 5390));
}

// Plain TEST without the fixture: the tables are read directly, with no board, model or SDK call.
// Both defaults are disabled with the built-in value chosen and have zero bytes.
TEST(EdidDefaultsTest, ExportedTables) {
    for (const HDMI_EDID_Info_t& d : BOARD_pstHDMIEDIDInfos) {
        EXPECT_EQ(d.bEDIDEnabled, 0);
        EXPECT_EQ(d.bUseDefaultValue, 1);
        EXPECT_TRUE(AllZero(d.u8EDIDData, 256));
        EXPECT_EQ(d.bCECEnabled, 1);
        EXPECT_EQ(static_cast<U16>(d.u16CECPhyAddr), 0);
        EXPECT_EQ(d.u8CECPhyAddrIdxL, 0);
        EXPECT_EQ(d.u8CECPhyAddrIdxH, 0);
    }
    EXPECT_EQ(BOARD_VGA_EDID_Info_t.bEDIDEnabled, 0);
    EXPECT_EQ(BOARD_VGA_EDID_Info_t.bUseDefaultValue, 1);
    EXPECT_TRUE(AllZero(BOARD_VGA_EDID_Info_t.u8EDIDData, 128));
    // Each row is source, paired source and flag. The first three form a ring, 23 to 25 to 24 and
    // back to 23, with flag 1, while 26 is paired with itself and has flag 0.
    const U32 map[4][3] = {{23, 25, 1}, {24, 23, 1}, {25, 24, 1}, {26, 26, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Board_HDMI_Map[i].u32InputSource, map[i][0]);
        EXPECT_EQ(Board_HDMI_Map[i].u32PairedInputSource, map[i][1]);
        EXPECT_EQ(Board_HDMI_Map[i].u32Flag, map[i][2]);
    }
}

}  // namespace
