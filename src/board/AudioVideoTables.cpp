// Audio and video board tables: input multiplexers, SCART, demux, capture
// windows, zoom margins, and the single-value video and audio settings of
// the system record. The tables are static, so the SDK may keep the pointers.
#include <new>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "board/VideoWindowTables.h"
#include "sdk/vapi_syscfg_fetch.h"

// Not const and visible to other code, unlike the constexpr tables below. SetScartInfo passes the
// address of this very object, not of a copy.
ScartInfo_t BOARD_ScarInfo = {{3, 0, 3, 2, 3, 55, 137, 0}};
// Constant-initialised: readers see it whatever the order of static
// initialisation of the libraries.
DMXConf_t BOARD_DMXConf_Table = {{0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00}};

// clang-format off
#define ZOOM_MARGINS {{100, 100, 120, 120, 50, 50, 60, 60}}
// Five separate objects that start with the same eight numbers. SetVideoZoomInfo passes a
// different address for each, so changing the margins of one source leaves the others as they are.
ST_VAPI_VIDEO_ZOOM_INFO stDefaultZoomInfo = ZOOM_MARGINS;
ST_VAPI_VIDEO_ZOOM_INFO stCvbsZoomInfo = ZOOM_MARGINS;
ST_VAPI_VIDEO_ZOOM_INFO stYpbprZoomInfo = ZOOM_MARGINS;
ST_VAPI_VIDEO_ZOOM_INFO stHdmiZoomInfo = ZOOM_MARGINS;
ST_VAPI_VIDEO_ZOOM_INFO stDtvZoomInfo = ZOOM_MARGINS;
#undef ZOOM_MARGINS
// clang-format on

namespace {

// Both the array bound and the length given to the SDK. Position is the source number, so every {}
// counts: the twelve from 4 fill 4 to 15 and put the next row at 16. One dropped in the middle
// shifts all later sources and still compiles, as the end is zero-filled.
constexpr unsigned char kInputSourceCount = 41;

// Indexed by input-source number; sources not wired on this board are zero.
// clang-format off
constexpr _VAPI_VIDEO_INPUTSRCTABLE kVideoInputMux[kInputSourceCount] = {
    /*  0 */ {2, 1, 10},
    /*  1 */ {1, 31, 0},
    /*  2 */ {1, 30, 0},
    /*  3 */ {0, 31, 0},
    /*  4 */ {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* 16 */ {1, 2, 0},
    /* 17 */ {0, 2, 0},
    /* 18 */ {}, {},
    /* 20 */ {2, 3, 31},
    /* 21 */ {}, {},
    /* 23 */ {1, 80, 0},
    /* 24 */ {1, 82, 0},
    /* 25 */ {1, 83, 0},
    /* 26 */ {}, {},
    /* 28 */ {1, 100, 0},
    /* 29 */ {}, {}, {}, {}, {},
    /* 34 */ {1, 100, 0},
    /* 35 */ {0, 100, 0},
    /* 36 */ {0, 100, 0},
    /* 37 */ {0, 100, 0},
    /* 38 */ {0, 100, 0},
    /* 39 */ {}, {},
};
// clang-format on

constexpr unsigned char kAudioInputCount = 20;
// Also indexed by position. A row left out would not stop the build: the last entry would become
// 0x00 rather than the 0x72 now there.
constexpr AudioMux_t kAudioInputMux[kAudioInputCount] = {
    {0x00}, {0x06}, {0x70}, {0x22}, {0x12}, {0x32}, {0x12}, {0xFF}, {0xFF}, {0xFF},
    {0xFF}, {0x02}, {0xFF}, {0x05}, {0x05}, {0x05}, {0x22}, {0x22}, {0x22}, {0x72},
};

constexpr unsigned char kSecondAudioMuxCount = 8;
constexpr AudioMux_t kSecondAudioMux[kSecondAudioMuxCount] = {
    {0x32}, {0x31}, {0x30}, {0x30}, {0x30}, {0x30}, {0x35}, {0xFF},
};

constexpr unsigned char kAudioOutputCount = 6;
constexpr AudioOutputType_t kAudioOutputs[kAudioOutputCount] = {{2}, {1}, {0}, {0}, {0}, {0}};

// A single record, passed by address without a count, unlike the three audio tables above.
constexpr AudioDefualtInit_t kAudioDefaultInit = {{0, 3, 3}};

constexpr _S_TV_TYPE_INFO kTvType = {{0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                      0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x20, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00}};

constexpr unsigned char kVideoInfoEnabled = 1;
constexpr EN_VD_CAPTURE_WINDOW_MODE kVDCaptureWinMode = E_VD_CAPTURE_WINDOW_MODE_2;

// Fixed numbers reported to FatalError, which tell a failed pointer array (5874) from a failed
// block (5882). They do not follow the position of the code in this file.
constexpr int kScartRgbArrayAllocLine = 5874;
constexpr int kScartRgbBlockAllocLine = 5882;

}  // namespace

// Returns 1 whatever happens in the SDK, as do the other setters here, so the result only says
// that the call was made.
VAPI_BOOL SystemInfo::SetTVParam() {
    vapi_syscfg_fetch::SetTVParam(&kTvType);
    return 1;
}

VAPI_BOOL SystemInfo::SetInputMux() {
    vapi_syscfg_fetch::SetInputMux(kVideoInputMux, kInputSourceCount);
    return 1;
}

VAPI_BOOL SystemInfo::SetScartInfo() {
    vapi_syscfg_fetch::SetScartInfo(&BOARD_ScarInfo);
    return 1;
}

// SysIniBlock must be filled before this runs, since the dot-by-dot setting is read here and
// passed for kind 1 alone; the other kinds get a constant 0.
VAPI_BOOL SystemInfo::SetVideoInfoCfg() {
    const board::VideoWindowTables& w = board::kVideoWindows;
    // Only the second kind may show a source dot by dot.
    vapi_syscfg_fetch::SetVideoInfoCfg(E_VIDEO_INFO_KIND_0, board::kVideoKind0Blocks, w.kind0[0],
                                       kVideoInfoEnabled, 0);
    vapi_syscfg_fetch::SetVideoInfoCfg(E_VIDEO_INFO_KIND_1, board::kVideoKind1Blocks, w.kind1[0],
                                       kVideoInfoEnabled, SysIniBlock.bDotByDotAble);
    vapi_syscfg_fetch::SetVideoInfoCfg(E_VIDEO_INFO_KIND_2, board::kVideoKind2Blocks, w.kind2[0],
                                       kVideoInfoEnabled, 0);
    vapi_syscfg_fetch::SetVideoInfoCfg(E_VIDEO_INFO_KIND_3, board::kVideoKind3Blocks, w.kind3[0],
                                       kVideoInfoEnabled, 0);
    // Passes nothing to the SDK: it only builds the member array. Its result can be ignored
    // because it is 1 on every return.
    SetstVideoWinInfo_SCART_RGB();
    vapi_syscfg_fetch::SetVDCaptureWinMode(kVDCaptureWinMode);
    return 1;
}

// Callers may hold the array from GetstVideoWinInfo_SCART_RGB, so a second
// call keeps the copies made by the first rather than freeing them under
// those callers; the source table is constant, so nothing is out of date.
VAPI_BOOL SystemInfo::SetstVideoWinInfo_SCART_RGB() {
    static const char kSignature[] = "VAPI_BOOL SystemInfo::SetstVideoWinInfo_SCART_RGB()";
    if (m_pstVideoWinInfo_SCART_RGB != nullptr) return 1;

    // With nothrow a failed allocation comes back as null and reaches FatalError with its own
    // number, where plain new would throw. The trailing () starts all block pointers as null.
    auto** blocks = new (std::nothrow) ST_VAPI_VIDEO_WINDOW_INFO*[board::kScartRgbBlocks]();
    if (blocks == nullptr) systeminfo::FatalError(kSignature, kScartRgbArrayAllocLine);
    for (int b = 0; b < board::kScartRgbBlocks; ++b) {
        blocks[b] = new (std::nothrow) ST_VAPI_VIDEO_WINDOW_INFO[board::kWindowBlockEntries];
        if (blocks[b] == nullptr) systeminfo::FatalError(kSignature, kScartRgbBlockAllocLine);
        // Copied entry by entry because the source is a constant two-dimensional table, while the
        // member is an array of pointers to writable blocks.
        for (int e = 0; e < board::kWindowBlockEntries; ++e)
            blocks[b][e] = board::kVideoWindows.scartRgb[b][e];
    }
    // Stored last, once all blocks are allocated and filled, so the test at the top may take a
    // non-null member for a complete array.
    m_pstVideoWinInfo_SCART_RGB = blocks;
    return 1;
}

// Counts go first (20, 8, 6), then the tables in the same order. The counts share one type, and so
// do the two multiplexer tables, so swapping them would still compile.
VAPI_BOOL SystemInfo::SetAudioInputMuxCfg() {
    vapi_syscfg_fetch::SetAudioInputMuxCfg(kAudioInputCount, kSecondAudioMuxCount,
                                           kAudioOutputCount, kAudioInputMux, kSecondAudioMux,
                                           kAudioOutputs, &kAudioDefaultInit);
    return 1;
}

VAPI_BOOL SystemInfo::SetDemuxInfo() {
    vapi_syscfg_fetch::SetDemuxInfo(&BOARD_DMXConf_Table);
    return 1;
}

// Reads SysIniBlock at the time of the call, as the setters down to SetStorageHDCPCfg do: the
// record has to be filled first, and a later change needs another call.
VAPI_BOOL SystemInfo::SetAudioAmpSelect() {
    vapi_syscfg_fetch::SetAudioAmpSelect(SysIniBlock.AudioAmpSelect);
    return 1;
}

VAPI_BOOL SystemInfo::SetMirrorFlag() {
    vapi_syscfg_fetch::SetVideoMirrorCfg(SysIniBlock.MIRROR_VIDEO, SysIniBlock.MIRROR_VIDEO_TYPE);
    return 1;
}

VAPI_BOOL SystemInfo::Set3DOverScanEnable() {
    vapi_syscfg_fetch::Set3DOverScanCfg(SysIniBlock.b3DOverScanEnable);
    return 1;
}

VAPI_BOOL SystemInfo::SetHbbtvDelayInitFlag() {
    vapi_syscfg_fetch::SetHbbtvDelayInitFlag(SysIniBlock.hbbtvDelayInitFlag);
    return 1;
}

VAPI_BOOL SystemInfo::SetStorageHDCPCfg() {
    vapi_syscfg_fetch::SetHDCPKeyFileName(SysIniBlock.pHDCPFileName);
    return 1;
}

// The path belongs to the model dictionary, which stays loaded after the
// sequence.
VAPI_BOOL SystemInfo::SetAMPInfo() {
    // A missing key gives null, which is passed on rather than treated as an error. The cast only
    // fits the SDK's parameter type; the text is still the dictionary's own.
    const char* path = ini::GetString(m_pModelIni, "AudioAmp:AmpBinPath", nullptr);
    vapi_syscfg_fetch::SetAMPBinPath(const_cast<char*>(path));
    return 1;
}

// The default margins are registered under E_VAPI_INPUT_SOURCE_NUM, the other four sets each under
// the source they are for.
VAPI_BOOL SystemInfo::SetVideoZoomInfo() {
    vapi_syscfg_fetch::SetVideoZoomInfo(E_VAPI_INPUT_SOURCE_NUM, &stDefaultZoomInfo);
    vapi_syscfg_fetch::SetVideoZoomInfo(E_VAPI_INPUT_SOURCE_CVBS, &stCvbsZoomInfo);
    vapi_syscfg_fetch::SetVideoZoomInfo(E_VAPI_INPUT_SOURCE_YPBPR, &stYpbprZoomInfo);
    vapi_syscfg_fetch::SetVideoZoomInfo(E_VAPI_INPUT_SOURCE_HDMI, &stHdmiZoomInfo);
    vapi_syscfg_fetch::SetVideoZoomInfo(E_VAPI_INPUT_SOURCE_DTV, &stDtvZoomInfo);
    return 1;
}

// Appends to the list and keeps what is there. The key is spelled out again here, so renaming it
// in SetAMPInfo means changing this entry too, as well as its note on the missing case.
void keyref::AddAudioVideoKeys(std::vector<Entry>* out) {
    out->push_back(Text(Role::kModel, "AudioAmp:AmpBinPath", Form::kPath)
                       .Sdk("vapi_syscfg_fetch::SetAMPBinPath", "the amplifier's binary file")
                       .Missing("null: the SDK gets no path"));
}
