// Video window entry: two 16-bit positions followed by four 8-bit values.
#pragma once

#include "sdk/VapiTypes.h"

struct VAPI_PACKED ST_VAPI_VIDEO_WINDOW_INFO {
    U16 u16H_CapStart;
    U16 u16V_CapStart;
    U8 u8HCrop_Left;
    U8 u8HCrop_Right;
    U8 u8VCrop_Up;
    U8 u8VCrop_Down;
};
static_assert(sizeof(ST_VAPI_VIDEO_WINDOW_INFO) == 8, "ST_VAPI_VIDEO_WINDOW_INFO is 8 bytes");
