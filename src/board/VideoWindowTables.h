// Capture windows of the video decoder and scaler, per input kind and
// resolution: board calibration data.
#pragma once

#include "sdk/VideoTypes.h"

namespace board {

constexpr int kWindowBlockEntries = 64;  // entries per resolution
constexpr int kScartRgbBlocks = 7;
constexpr int kVideoKind0Blocks = 12;
constexpr int kVideoKind1Blocks = 16;
constexpr int kVideoKind2Blocks = 16;
constexpr int kVideoKind3Blocks = 7;

using WindowBlock = ST_VAPI_VIDEO_WINDOW_INFO[kWindowBlockEntries];

// One object, so the tables follow each other in memory in this order.
struct VideoWindowTables {
    WindowBlock scartRgb[kScartRgbBlocks];
    WindowBlock kind0[kVideoKind0Blocks];
    WindowBlock kind1[kVideoKind1Blocks];
    WindowBlock kind2[kVideoKind2Blocks];
    WindowBlock kind3[kVideoKind3Blocks];
};
static_assert(sizeof(VideoWindowTables) == (7 + 12 + 16 + 16 + 7) * 512,
              "window tables are blocks of 512 bytes without gaps");

extern const VideoWindowTables kVideoWindows;

}  // namespace board
