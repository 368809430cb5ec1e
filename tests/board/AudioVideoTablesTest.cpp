/*
 * Runs the configuration steps that send video, audio, input and demux settings to the SDK, and
 * compares the arguments kept by the recording stub with literal expected values. Some tests fill
 * the global SysIniBlock or load a model INI by hand and call one step; another writes a whole
 * minimal board and runs SetSystemInfo, so that the keys travel the full way. Recorded calls
 * accumulate, so tests that repeat a step in a loop reset the recorder before each pass. Expected
 * values are spelled out here instead of being taken from the tables under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IniAccess.h"
#include "MinimalBoard.h"
#include "OnlyCall.h"
#include "SavedRecord.h"
#include "ServiceFixture.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::OnlyCall;

namespace {

using Window = ST_VAPI_VIDEO_WINDOW_INFO;

// Compares every byte of the window, so a field added to the type is covered without a change
// here.
bool Same(const Window& a, const Window& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Zero(const Window& w) { return Same(w, Window{}); }

// Entries in use at the head of a 64-entry block; all of them must repeat
// the first one and everything after them must be zero.
int CheckBlock(const Window* block, const std::string& where) {
    // The bound is tested before the entry is read, so a full block stops at 64 without touching
    // the entry behind it.
    int used = 0;
    while (used < 64 && !Zero(block[used])) ++used;
    // With 13 entries in use, entries 1 to 12 must equal entry 0 and entries 13 to 63 must be
    // zero. The scan covers all 64 because the count stops at the first zero entry and would miss
    // data after a gap.
    for (int e = 0; e < 64; ++e) {
        if (e < used) {
            EXPECT_TRUE(Same(block[e], block[0])) << where << " entry " << e;
        } else {
            EXPECT_TRUE(Zero(block[e])) << where << " entry " << e;
        }
    }
    // An empty block would pass the loop above, since all its entries are zero as expected there.
    EXPECT_GT(used, 0) << where;
    return used;
}

class AudioVideoTablesTest : public testsupport::StepTest {
protected:
    testsupport::SavedRecord record{testsupport::SavedRecord::kLeaveStrings};
};

TEST_F(AudioVideoTablesTest, VideoWindowTablesGoOutKindByKindThenTheCaptureMode) {
    // Both switch settings are run, so a fixed argument cannot pass for the one taken from the
    // record.
    for (U8 dotByDot : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(dotByDot));
        sdkstub::Reset();
        SysIniBlock.bDotByDotAble = dotByDot;
        si->SetVideoInfoCfg();

        // The whole list is compared, which fixes the order and also rules out extra calls.
        EXPECT_EQ(testsupport::CallNames(),
                  std::vector<std::string>(
                      {"vapi_syscfg_fetch::SetVideoInfoCfg", "vapi_syscfg_fetch::SetVideoInfoCfg",
                       "vapi_syscfg_fetch::SetVideoInfoCfg", "vapi_syscfg_fetch::SetVideoInfoCfg",
                       "vapi_syscfg_fetch::SetVDCaptureWinMode"}));
        auto calls = sdkstub::Find("vapi_syscfg_fetch::SetVideoInfoCfg");
        // Block counts by kind; the position in this array is also the kind number expected in the
        // first argument.
        const int blocks[] = {12, 16, 16, 7};
        for (int k = 0; k < 4; ++k) {
            const sdkstub::Call& c = *calls.at(k);
            EXPECT_EQ(c.args.at(0).value, k);
            EXPECT_EQ(c.args.at(1).value, blocks[k]);
            EXPECT_EQ(c.args.at(3).value, 1);
            // Only the second kind takes the dot-by-dot switch.
            EXPECT_EQ(c.args.at(4).value, k == 1 ? dotByDot : 0);
            auto table = c.args.at(2).AsArray<Window>();
            // Must hold before the blocks are indexed: the first kind has 12 * 64 = 768 windows,
            // and its last block starts at entry 704.
            ASSERT_EQ(table.size(), static_cast<size_t>(blocks[k]) * 64);
            for (int b = 0; b < blocks[k]; ++b) {
                int used = CheckBlock(&table[b * 64],
                                      "kind " + std::to_string(k) + " block " + std::to_string(b));
                // Only the first block of each kind has its exact count fixed; the others need
                // just one entry or more.
                if (b == 0) {
                    EXPECT_EQ(used, 13);
                }
            }
        }
        EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetVDCaptureWinMode").args.at(0).value, 2);
    }
}

TEST_F(AudioVideoTablesTest, ScartRgbWindowsAreCopiedOnceAndKeptOnASecondCall) {
    // There are no copies until the video step has run.
    EXPECT_EQ(si->GetstVideoWinInfo_SCART_RGB(), nullptr);
    si->SetVideoInfoCfg();
    Window** blocks = si->GetstVideoWinInfo_SCART_RGB();
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(si->GetstVideoWinInfo_SCART_RGB_ResNum(), 7);
    for (int b = 0; b < 7; ++b) {
        ASSERT_NE(blocks[b], nullptr);
        int used = CheckBlock(blocks[b], "SCART RGB block " + std::to_string(b));
        if (b == 0) {
            // This first block uses 17 entries, while the first block of every kind sent to the
            // SDK uses 13.
            EXPECT_EQ(used, 17);
        }
        // Each block is compared with the ones before it, because two blocks sharing memory would
        // let a change to one alter the other.
        for (int o = 0; o < b; ++o) EXPECT_NE(blocks[o], blocks[b]);
    }
    // Taken by value, so the change made to the block below does not reach it.
    const Window first = blocks[0][0];
    EXPECT_EQ(first.u16H_CapStart, 167);
    EXPECT_EQ(first.u16V_CapStart, 4);
    EXPECT_EQ(first.u8HCrop_Left, 0x0A);
    EXPECT_EQ(first.u8HCrop_Right, 0x2E);
    EXPECT_EQ(first.u8VCrop_Up, 0x15);
    EXPECT_EQ(first.u8VCrop_Down, 0x14);

    // The copies are the caller's to adjust; a second call neither frees
    // them under a caller that holds them nor overwrites them.
    Window* block0 = blocks[0];
    // The built value is 167, so a second call that copied the table again would turn 170 back
    // into 167.
    blocks[0][0].u16H_CapStart = 170;
    si->SetstVideoWinInfo_SCART_RGB();
    EXPECT_EQ(si->GetstVideoWinInfo_SCART_RGB(), blocks);
    EXPECT_EQ(blocks[0], block0);
    EXPECT_EQ(blocks[0][0].u16H_CapStart, 170);
}

TEST_F(AudioVideoTablesTest, StaticBoardTablesAreHandedOverAsBuilt) {
    // The five steps run together and each is looked up by its own SDK call name, so their order
    // is not checked here.
    si->SetTVParam();
    si->SetInputMux();
    si->SetScartInfo();
    si->SetAudioInputMuxCfg();
    si->SetDemuxInfo();

    const U8 tvType[24] = {0x02, 0, 0, 0, 0x01, 0,    0, 0,    0x23, 0x01, 0, 0,
                           0,    0, 0, 0, 0,    0x20, 0, 0x01, 0x02, 0,    0, 0};
    auto tv = OnlyCall("vapi_syscfg_fetch::SetTVParam").args.at(0).As<_S_TV_TYPE_INFO>();
    EXPECT_EQ(std::memcmp(tv.au8Bytes, tvType, sizeof tvType), 0);

    const sdkstub::Call& mux = OnlyCall("vapi_syscfg_fetch::SetInputMux");
    EXPECT_EQ(mux.args.at(1).value, 41);
    auto rows = mux.args.at(0).AsArray<_VAPI_VIDEO_INPUTSRCTABLE>();
    // The row loop below indexes up to 40, so a shorter table has to end the test here.
    ASSERT_EQ(rows.size(), 41u);
    // Maps a source number to its port type, port and sub-port. Only 16 of the 41 sources are
    // listed; the other 25 must arrive as rows of zeros, so a port added to the board needs an
    // entry here.
    const std::map<int, std::vector<U32>> wired = {
        {0, {2, 1, 10}},   {1, {1, 31, 0}},   {2, {1, 30, 0}},   {3, {0, 31, 0}},
        {16, {1, 2, 0}},   {17, {0, 2, 0}},   {20, {2, 3, 31}},  {23, {1, 80, 0}},
        {24, {1, 82, 0}},  {25, {1, 83, 0}},  {28, {1, 100, 0}}, {34, {1, 100, 0}},
        {35, {0, 100, 0}}, {36, {0, 100, 0}}, {37, {0, 100, 0}}, {38, {0, 100, 0}}};
    for (int i = 0; i < 41; ++i) {
        auto it = wired.find(i);
        const std::vector<U32> want = it != wired.end() ? it->second : std::vector<U32>{0, 0, 0};
        EXPECT_EQ(std::vector<U32>({rows[i].u32PortType, rows[i].u32Port, rows[i].u32SubPort}),
                  want)
            << "source " << i;
    }

    // 32-bit values of a record or table.
    auto values = [](const sdkstub::Arg& a) { return a.AsArray<U32>(); };
    const sdkstub::Arg& scart = OnlyCall("vapi_syscfg_fetch::SetScartInfo").args.at(0);
    EXPECT_EQ(values(scart), std::vector<U32>({3, 0, 3, 2, 3, 55, 137, 0}));
    // The exported record itself is what went out.
    EXPECT_EQ(std::memcmp(scart.bytes.data(), &BOARD_ScarInfo, sizeof BOARD_ScarInfo), 0);

    const sdkstub::Call& audio = OnlyCall("vapi_syscfg_fetch::SetAudioInputMuxCfg");
    // The first three arguments are the lengths of the next three tables: 20, 8 and 6 values. The
    // last table, of three values, goes out without a count.
    EXPECT_EQ(audio.args.at(0).value, 20);
    EXPECT_EQ(audio.args.at(1).value, 8);
    EXPECT_EQ(audio.args.at(2).value, 6);
    EXPECT_EQ(values(audio.args.at(3)),
              std::vector<U32>({0x00, 0x06, 0x70, 0x22, 0x12, 0x32, 0x12, 0xFF, 0xFF, 0xFF,
                                0xFF, 0x02, 0xFF, 0x05, 0x05, 0x05, 0x22, 0x22, 0x22, 0x72}));
    EXPECT_EQ(values(audio.args.at(4)),
              std::vector<U32>({0x32, 0x31, 0x30, 0x30, 0x30, 0x30, 0x35, 0xFF}));
    EXPECT_EQ(values(audio.args.at(5)), std::vector<U32>({2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(values(audio.args.at(6)), std::vector<U32>({0, 3, 3}));

    auto dmx = OnlyCall("vapi_syscfg_fetch::SetDemuxInfo").args.at(0).As<DMXConf_t>();
    const U8 dmxBytes[8] = {0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(dmx.au8Bytes, dmxBytes, 8), 0);
    // Ready before any configuration ran (constant data, not a start-up copy).
    EXPECT_EQ(std::memcmp(BOARD_DMXConf_Table.au8Bytes, dmxBytes, 8), 0);
}

TEST_F(AudioVideoTablesTest, RecordSettingsArePassedAsTheyStand) {
    // The two mirror settings differ, 1 and 2, so swapped arguments would be noticed.
    SysIniBlock.AudioAmpSelect = 3;
    SysIniBlock.MIRROR_VIDEO = 1;
    SysIniBlock.MIRROR_VIDEO_TYPE = 2;
    SysIniBlock.b3DOverScanEnable = 0;
    SysIniBlock.hbbtvDelayInitFlag = 1;
    char hdcp[] = "/config/hdcp/hdcp_key.bin";
    // The record keeps only the pointer, so the array has to live until SetStorageHDCPCfg has run.
    SysIniBlock.pHDCPFileName = hdcp;
    si->SetAudioAmpSelect();
    si->SetMirrorFlag();
    si->Set3DOverScanEnable();
    si->SetHbbtvDelayInitFlag();
    si->SetStorageHDCPCfg();
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetAudioAmpSelect").args.at(0).value, 3);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetVideoMirrorCfg").args.at(0).value, 1);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetVideoMirrorCfg").args.at(1).value, 2);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::Set3DOverScanCfg").args.at(0).value, 0);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetHbbtvDelayInitFlag").args.at(0).value, 1);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetHDCPKeyFileName").args.at(0).text, hdcp);
}

TEST_F(AudioVideoTablesTest, AbsentHdcpNameAndAmplifierPathReachTheSdkAsNull) {
    SysIniBlock.pHDCPFileName = nullptr;
    // The section exists but has no AmpBinPath key, so this covers a missing key and not a missing
    // section.
    board.Write("/config/model/m.ini", "[AudioAmp]\nAudioAmpSelect = 1\n");
    si->m_pModelIni = ini::Load("/config/model/m.ini");
    si->SetStorageHDCPCfg();
    si->SetAMPInfo();
    // The kind of the argument is checked because an empty text would not show that the SDK
    // received a null pointer.
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetHDCPKeyFileName").args.at(0).kind,
              sdkstub::Arg::kNull);
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetAMPBinPath").args.at(0).kind, sdkstub::Arg::kNull);
}

// Through the model INI and the system record, as the sequence runs them.
TEST_F(AudioVideoTablesTest, ModelKeysReachTheVideoHdcpAndAmplifierSteps) {
    // Each case holds lines to append to the model INI and what should arrive. The first appends
    // nothing and so gives the defaults: switch 0 and two null names.
    struct Case {
        const char* keys;
        long long dotByDot;
        const char* hdcp;  // null: the SDK gets a null name
        const char* amp;
    } cases[] = {
        {"", 0, nullptr, nullptr},
        {"[MISC]\nbDotByDotAble = 1\n[StorageHDCP]\npHDCPFileName = /config/hdcp/key.bin\n"
         "[AudioAmp]\nAmpBinPath = /config/amp/amp.bin\n",
         1, "/config/hdcp/key.bin", "/config/amp/amp.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Rewriting the board on each pass drops the keys appended by the previous one.
        testsupport::WriteMinimalBoard(board);
        board.Write("/config/model/m.ini", board.Read("/config/model/m.ini") + c.keys);
        // Clears the calls of the previous pass; otherwise the second pass would find eight video
        // calls instead of four.
        sdkstub::Reset();
        si->SetSystemInfo();

        auto video = sdkstub::Find("vapi_syscfg_fetch::SetVideoInfoCfg");
        ASSERT_EQ(video.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(video[k]->args.at(4).value, k == 1 ? c.dotByDot : 0) << "call " << k;
        const std::pair<const char*, const char*> texts[] = {
            {"vapi_syscfg_fetch::SetHDCPKeyFileName", c.hdcp},
            {"vapi_syscfg_fetch::SetAMPBinPath", c.amp},
        };
        for (const auto& t : texts) {
            const sdkstub::Arg& arg = OnlyCall(t.first).args.at(0);
            if (t.second == nullptr)
                EXPECT_EQ(arg.kind, sdkstub::Arg::kNull) << t.first;
            else
                EXPECT_EQ(arg.text, t.second) << t.first;
        }
    }
}

TEST_F(AudioVideoTablesTest, AmplifierPathComesFromTheModelIni) {
    board.Write("/config/model/m.ini", "[AudioAmp]\nAmpBinPath = /config/amp/AMP_TAS5711.bin\n");
    // The step reads from the loaded model INI, which SetSystemInfo is not run to provide here, so
    // the test loads it itself.
    si->m_pModelIni = ini::Load("/config/model/m.ini");
    si->SetAMPInfo();
    EXPECT_EQ(OnlyCall("vapi_syscfg_fetch::SetAMPBinPath").args.at(0).text,
              "/config/amp/AMP_TAS5711.bin");
}

TEST_F(AudioVideoTablesTest, ZoomMarginsGoOutPerInputKind) {
    si->SetVideoZoomInfo();
    auto calls = sdkstub::Find("vapi_syscfg_fetch::SetVideoZoomInfo");
    ASSERT_EQ(calls.size(), 5u);
    // Listed in the order of the calls, so a changed order fails even if the same five sources go
    // out.
    const int sources[] = {41, 2, 16, 23, 28};
    // All five calls carry these same eight bytes.
    const U8 margins[8] = {100, 100, 120, 120, 50, 50, 60, 60};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i]->args.at(0).value, sources[i]);
        auto zoom = calls[i]->args.at(1).As<ST_VAPI_VIDEO_ZOOM_INFO>();
        EXPECT_EQ(std::memcmp(zoom.au8Bytes, margins, 8), 0) << "call " << i;
    }
}

}  // namespace
