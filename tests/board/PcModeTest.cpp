/*
 * Checks how SystemInfo turns the PC mode INI into the array and count it hands to the SDK stub,
 * and how it passes on the signal detection counts of the model INI. The timing tests write INI
 * text to the fixture's board, load it into m_pPcModeIni, run SetPcModeTimingTable() and read the
 * arguments of the one recorded call. The recorder keeps calls until it is reset, so a test that
 * runs a step twice resets it in between. The fatal tests expect an error message followed by the
 * fatal line built from kSig.
 */
#include <gtest/gtest.h>

#include <string>

#include "FatalTest.h"
#include "IniAccess.h"
#include "IniparserCompat.h"
#include "OnlyCall.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;
using testsupport::OnlyCall;

namespace {

// Part of the expected fatal output, so it has to match the method's signature as printed, return
// type included.
const char kSig[] = "VAPI_BOOL SystemInfo::SetPcModeTimingTable()";

// One complete mode section: 1024x768 at 60 Hz, resolution code 10.
std::string Mode(int index, int resolution = 10) {
    // The section name is the bare index counted from 0, so a count of 2 needs [0] and [1].
    const std::string s = "[" + std::to_string(index) + "]\n";
    return s + "resolution = " + std::to_string(resolution) +
           "\nHFreq = 484\nVFreq = 600\nHStart = 296\nVStart = 35\nHTotal = 1344\n"
           "VTotal = 806\nVTotalTorance = 6\nADC_phase = 16\nu8StatusFlag = 0x03\n";
}

// The sections differ only in their index. The caller puts [TotalModeCount] in front, or leaves it
// out to test its absence.
std::string Modes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Mode(i);
    return text;
}

// Loads a mode INI straight into the member the step reads, so these tests need no model INI that
// names it.
class PcModeTest : public testsupport::StepTest {
protected:
    // Overwrites m_pPcModeIni without freeing the old dictionary; a test that loads twice calls
    // FreeIniFile() first.
    void PcModeIni(const std::string& text) {
        board.Write("/config/pcmode/pc.ini", text);
        si->m_pPcModeIni = ini::Load("/config/pcmode/pc.ini");
        ASSERT_NE(si->m_pPcModeIni, nullptr);
    }
};

TEST_F(PcModeTest, ModesAreReadInMemberOrderAndHandedOverWithTheirCount) {
    // Section 1 has an HFreq too big for 16 bits and lacks HStart and u8StatusFlag, so one run
    // covers whole, cut and absent values.
    PcModeIni("[TotalModeCount]\nCount = 2\n" + Mode(0, 0) +
              "[1]\nresolution = 34\nHFreq = 70000\nVFreq = 750\nVStart = 25\nHTotal = 2200\n"
              "VTotal = 1125\nVTotalTorance = 5\nADC_phase = 0x20\n");
    EXPECT_EQ(si->SetPcModeTimingTable(), 1);

    const sdkstub::Call& call = OnlyCall("vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock");
    EXPECT_EQ(call.args.at(1).value, 2);
    auto modes = call.args.at(0).AsArray<PcModeTimingTable_t>();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].resolution, 0u);
    EXPECT_EQ(modes[0].HFreq, 484);
    EXPECT_EQ(modes[0].VFreq, 600);
    EXPECT_EQ(modes[0].HStart, 296);
    EXPECT_EQ(modes[0].VStart, 35);
    EXPECT_EQ(modes[0].HTotal, 1344);
    EXPECT_EQ(modes[0].VTotal, 806);
    EXPECT_EQ(modes[0].VTotalTorance, 6);
    EXPECT_EQ(modes[0].ADC_phase, 16);
    EXPECT_EQ(modes[0].u8StatusFlag, 3);
    // The highest resolution code passes; values are cut to their member,
    // and absent keys leave all bits set.
    EXPECT_EQ(modes[1].resolution, 34u);
    // 70000 - 65536 = 4464, the low 16 bits.
    EXPECT_EQ(modes[1].HFreq, 4464);
    EXPECT_EQ(modes[1].HStart, 0xFFFF);
    EXPECT_EQ(modes[1].ADC_phase, 0x20);
    EXPECT_EQ(modes[1].u8StatusFlag, 0xFF);
}

// Only the low byte of the count is used: 256 is 0x100, which becomes 0 and passes as an empty
// table, while 128 is the largest count let through.
TEST_F(PcModeTest, CountIsCutToEightBitsAndAtMost128Pass) {
    struct Case {
        const char* count;
        size_t modes;
    };
    for (Case c : {Case{"128", 128}, Case{"256", 0}, Case{"0", 0}}) {
        SCOPED_TRACE(c.count);
        // Without this, OnlyCall() would also see the call of the previous case.
        sdkstub::Reset();
        si->FreeIniFile();
        // All 128 sections are present in every case, so the number of modes handed over depends
        // on Count alone.
        PcModeIni(std::string("[TotalModeCount]\nCount = ") + c.count + "\n" + Modes(128));
        si->SetPcModeTimingTable();
        const sdkstub::Call& call = OnlyCall("vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock");
        EXPECT_EQ(call.args.at(1).value, static_cast<long long>(c.modes));
        auto modes = call.args.at(0).AsArray<PcModeTimingTable_t>();
        ASSERT_EQ(modes.size(), c.modes);
        // back() must not be called on an empty vector, which is what counts 256 and 0 give.
        if (c.modes > 0) {
            EXPECT_EQ(modes.back().HTotal, 1344);
        }
    }
}

// A missing Count is not taken as zero modes; it ends in the same error as 129, the first count
// above the limit.
TEST_F(PcModeTest, TooManyOrAbsentCountIsFatal) {
    const std::string expected = "ERROR: too many pc mode table error.\n" + FatalLine(kSig, 5652);
    // All 129 sections exist, so the count is the only thing that can be refused.
    EXPECT_FATAL(
        {
            PcModeIni("[TotalModeCount]\nCount = 129\n" + Modes(129));
            si->SetPcModeTimingTable();
        },
        expected);
    EXPECT_FATAL(
        {
            PcModeIni(Modes(1));
            si->SetPcModeTimingTable();
        },
        expected);
    EXPECT_TRUE(sdkstub::Find("vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock").empty());
}

// Codes 0 to 34 pass. Section 0 is valid in the first two cases, which shows that the check covers
// later sections too.
TEST_F(PcModeTest, ResolutionOutOfRangeOrAbsentIsFatal) {
    const std::string expected = "ERROR: ini resolution error.\n" + FatalLine(kSig, 5672);
    EXPECT_FATAL(
        {
            PcModeIni("[TotalModeCount]\nCount = 2\n" + Mode(0) + Mode(1, 35));
            si->SetPcModeTimingTable();
        },
        expected);
    EXPECT_FATAL(
        {
            PcModeIni("[TotalModeCount]\nCount = 2\n" + Mode(0) + "[1]\nHFreq = 484\n");
            si->SetPcModeTimingTable();
        },
        expected);
    EXPECT_FATAL(
        {
            PcModeIni("[TotalModeCount]\nCount = 1\n" + Mode(0, -2));
            si->SetPcModeTimingTable();
        },
        expected);
}

TEST_F(PcModeTest, DetectionCountsUseDefaultsAndAreCutToOneByte) {
    // The model INI has no [ModeDetect] section, so all six counts come from the defaults: 5/10
    // for PC, 10/12 for HDMI and 5/10 for component.
    UseModel("[IniVersion]\nVer = 1\n");
    si->SetModeDectectCount();
    EXPECT_EQ(testsupport::CallNames(),
              std::vector<std::string>({"vapi_syscfg_fetch::SetPcDetectModeCount",
                                        "vapi_syscfg_fetch::SetHDMIDetectModeCount",
                                        "vapi_syscfg_fetch::SetCompDetectModeCount"}));
    // Takes the first recorded call of that name, so the recorder must be reset before the second
    // half, or it would find the defaults again.
    auto count = [](const char* name) {
        return sdkstub::Find(name).at(0)->args.at(0).As<stSignalDetectCount>();
    };
    EXPECT_EQ(count("vapi_syscfg_fetch::SetPcDetectModeCount").u8StableCount, 5);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetPcDetectModeCount").u8UnstableCount, 10);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetHDMIDetectModeCount").u8StableCount, 10);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetHDMIDetectModeCount").u8UnstableCount, 12);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetCompDetectModeCount").u8StableCount, 5);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetCompDetectModeCount").u8UnstableCount, 10);

    sdkstub::Reset();
    UseModel(
        "[ModeDetect]\nPcStableCount = 3\nPcUnstableCount = 300\nHDMIStableCount = 20\n"
        "HDMIUnstableCount = 25\nCompStableCount = 7\nCompUnstableCount = 0\n");
    si->SetModeDectectCount();
    EXPECT_EQ(count("vapi_syscfg_fetch::SetPcDetectModeCount").u8StableCount, 3);
    // 300 - 256 = 44, the low byte.
    EXPECT_EQ(count("vapi_syscfg_fetch::SetPcDetectModeCount").u8UnstableCount, 44);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetHDMIDetectModeCount").u8StableCount, 20);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetHDMIDetectModeCount").u8UnstableCount, 25);
    EXPECT_EQ(count("vapi_syscfg_fetch::SetCompDetectModeCount").u8StableCount, 7);
    // A 0 written in the INI is kept and not replaced by the default of 10.
    EXPECT_EQ(count("vapi_syscfg_fetch::SetCompDetectModeCount").u8UnstableCount, 0);
}

}  // namespace
