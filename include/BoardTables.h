// Board tables the library exports to other components of the set.
#pragma once

#include "SystemInfoExport.h"
#include "sdk/VapiTypes.h"

// ---- board I: HDMI and VGA EDID defaults ----
#include "sdk/BoardIoTypes.h"

// One HDMI input: its input-source value, the input-source value it pairs
// with, and a flag.
struct SYSTEMINFO_PACKED BOARD_HDMI_MAP_t {
    U32 u32InputSource;
    U32 u32PairedInputSource;
    U32 u32Flag;
};
static_assert(sizeof(BOARD_HDMI_MAP_t) == 12, "BOARD_HDMI_MAP_t is three 32-bit values");

// Defaults for other components; the EDID steps do not read them.
extern SYSTEMINFO_API HDMI_EDID_Info_t BOARD_pstHDMIEDIDInfos[4];
extern SYSTEMINFO_API VGA_EDID_Info_t BOARD_VGA_EDID_Info_t;
extern SYSTEMINFO_API BOARD_HDMI_MAP_t Board_HDMI_Map[4];

// ---- board II: SCART, demux, zoom, demodulators ----
#include "sdk/BoardTableTypes.h"

extern SYSTEMINFO_API ScartInfo_t BOARD_ScarInfo;
extern SYSTEMINFO_API DMXConf_t BOARD_DMXConf_Table;
// Default zoom margins per input kind, for callers of SetVideoZoomInfo.
extern SYSTEMINFO_API ST_VAPI_VIDEO_ZOOM_INFO stDefaultZoomInfo;
extern SYSTEMINFO_API ST_VAPI_VIDEO_ZOOM_INFO stCvbsZoomInfo;
extern SYSTEMINFO_API ST_VAPI_VIDEO_ZOOM_INFO stYpbprZoomInfo;
extern SYSTEMINFO_API ST_VAPI_VIDEO_ZOOM_INFO stHdmiZoomInfo;
extern SYSTEMINFO_API ST_VAPI_VIDEO_ZOOM_INFO stDtvZoomInfo;

extern SYSTEMINFO_API ATVExtDemodInfo_t BOARD_ExtDemodInfo;
// Demodulator initialisation data, seven rows of 17 bytes; the SDK is given
// the InitExt pointers, which point at the third row.
extern SYSTEMINFO_API U8 u8BOARD_DMD_DVBT_InitExtConf[119];
extern SYSTEMINFO_API U8 u8BOARD_DMD_DVBC_InitExtConf[119];
extern SYSTEMINFO_API U8* u8BOARD_DMD_DVBT_InitExt;
extern SYSTEMINFO_API U8* u8BOARD_DMD_DVBC_InitExt;
// No DSP register set-up on this board: empty, no storage of their own.
extern SYSTEMINFO_API U8 u8BOARD_DVBT_DSPRegInitExt[];
extern SYSTEMINFO_API U8 u8BOARD_DVBC_DSPRegInitExt[];
