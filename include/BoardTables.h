// Board tables the library exports to other components of the set.
#pragma once

#include "sdk/VapiTypes.h"

// ---- board I: HDMI and VGA EDID defaults ----
#include "sdk/BoardIoTypes.h"

// One HDMI input: its input-source value, the input-source value it pairs
// with, and a flag.
struct VAPI_PACKED BOARD_HDMI_MAP_t {
    U32 u32InputSource;
    U32 u32PairedInputSource;
    U32 u32Flag;
};
static_assert(sizeof(BOARD_HDMI_MAP_t) == 12, "BOARD_HDMI_MAP_t is three 32-bit values");

// Defaults for other components; the EDID steps do not read them.
extern HDMI_EDID_Info_t BOARD_pstHDMIEDIDInfos[4];
extern VGA_EDID_Info_t BOARD_VGA_EDID_Info_t;
extern BOARD_HDMI_MAP_t Board_HDMI_Map[4];

