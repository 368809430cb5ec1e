// Capture-window calibration of this board. Each resolution block holds one
// window repeated over its first entries (one per aspect/zoom mode the
// scaler offers for that resolution); the rest of the block is unused and
// zero.
#include "VideoWindowTables.h"

namespace board {
namespace {

// One table row: row b is copied into block b of the matching member of VideoWindowTables, so a
// row's position is its resolution index and an inserted row shifts the ones after it. In kKind0,
// row 0 reads as capture start 119/34, crop 8 left and right, 12 up and down.
struct BlockCalibration {
    ST_VAPI_VIDEO_WINDOW_INFO window;  // capture start H/V, crop left/right/up/down
    int entries;                       // entries in use
};

// Entries 0 to 16 of a block get the window; 17 to 63 stay zero.
constexpr int kScartRgbEntries = 17;
constexpr int kVideoEntries = 13;

// SCART RGB, one block per colour standard of the video decoder.
constexpr BlockCalibration kScartRgb[kScartRgbBlocks] = {
    {{167, 4, 0x0A, 0x2E, 0x15, 0x14}, kScartRgbEntries},
    {{136, 3, 0x0A, 0x24, 0x12, 0x10}, kScartRgbEntries},
    {{167, 4, 0x0A, 0x2E, 0x15, 0x14}, kScartRgbEntries},
    {{138, 3, 0x0A, 0x26, 0x12, 0x10}, kScartRgbEntries},
    {{137, 3, 0x0A, 0x24, 0x12, 0x10}, kScartRgbEntries},
    {{165, 4, 0x0A, 0x2C, 0x15, 0x14}, kScartRgbEntries},
    {{136, 3, 0x0A, 0x24, 0x12, 0x10}, kScartRgbEntries},
};

// The size is explicit, so a surplus row fails to compile, while a missing one is
// zero-initialised: its entries count is 0 and its block stays all zero.
constexpr BlockCalibration kKind0[kVideoKind0Blocks] = {
    {{119, 34, 0x08, 0x08, 0x0C, 0x0C}, kVideoEntries},
    {{132, 44, 0x08, 0x08, 0x0C, 0x0C}, kVideoEntries},
    {{119, 18, 0x08, 0x08, 0x06, 0x06}, kVideoEntries},
    {{132, 22, 0x08, 0x08, 0x06, 0x06}, kVideoEntries},
    {{260, 25, 0x10, 0x10, 0x0A, 0x0A}, kVideoEntries},
    {{260, 25, 0x10, 0x10, 0x0A, 0x0A}, kVideoEntries},
    {{192, 20, 0x18, 0x18, 0x0E, 0x0E}, kVideoEntries},
    {{192, 20, 0x18, 0x18, 0x0E, 0x0E}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
};

// Rows 0 to 3 have the capture starts of kKind0 but no crop, and rows 4 to 11 equal kKind0's. Rows
// 12 to 15 have no counterpart there.
constexpr BlockCalibration kKind1[kVideoKind1Blocks] = {
    {{119, 34, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{132, 44, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{119, 18, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{132, 22, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{260, 25, 0x10, 0x10, 0x0A, 0x0A}, kVideoEntries},
    {{260, 25, 0x10, 0x10, 0x0A, 0x0A}, kVideoEntries},
    {{192, 20, 0x18, 0x18, 0x0E, 0x0E}, kVideoEntries},
    {{192, 20, 0x18, 0x18, 0x0E, 0x0E}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{192, 41, 0x18, 0x18, 0x1C, 0x1C}, kVideoEntries},
    {{144, 35, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{296, 35, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
    {{280, 41, 0x00, 0x00, 0x00, 0x00}, kVideoEntries},
};

// Rows 0 to 11 crop two more on the left and right than the same rows of kKind0, with equal up and
// down crops; the capture starts are set row by row.
constexpr BlockCalibration kKind2[kVideoKind2Blocks] = {
    {{118, 33, 0x0A, 0x0A, 0x0C, 0x0C}, kVideoEntries},
    {{131, 43, 0x0A, 0x0A, 0x0C, 0x0C}, kVideoEntries},
    {{122, 35, 0x0A, 0x0A, 0x06, 0x06}, kVideoEntries},
    {{132, 44, 0x0A, 0x0A, 0x06, 0x06}, kVideoEntries},
    {{299, 25, 0x12, 0x12, 0x0A, 0x0A}, kVideoEntries},
    {{259, 25, 0x12, 0x12, 0x0A, 0x0A}, kVideoEntries},
    {{235, 20, 0x1A, 0x1A, 0x0E, 0x0E}, kVideoEntries},
    {{191, 20, 0x1A, 0x1A, 0x0E, 0x0E}, kVideoEntries},
    {{235, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{235, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
    {{191, 41, 0x1A, 0x1A, 0x1C, 0x1C}, kVideoEntries},
};

// One block per colour standard, like the SCART RGB table.
constexpr BlockCalibration kKind3[kVideoKind3Blocks] = {
    {{164, 4, 0x0C, 0x2C, 0x16, 0x14}, kVideoEntries},
    {{134, 3, 0x0C, 0x22, 0x12, 0x10}, kVideoEntries},
    {{164, 4, 0x0C, 0x2C, 0x16, 0x14}, kVideoEntries},
    {{136, 3, 0x0C, 0x24, 0x12, 0x10}, kVideoEntries},
    {{135, 3, 0x0C, 0x22, 0x12, 0x10}, kVideoEntries},
    {{162, 4, 0x0C, 0x2A, 0x16, 0x14}, kVideoEntries},
    {{134, 3, 0x0C, 0x22, 0x12, 0x10}, kVideoEntries},
};

// N is deduced from both arrays, so a table and a member with different block counts do not
// compile.
template <int N>
constexpr void Fill(WindowBlock (&blocks)[N], const BlockCalibration (&cal)[N]) {
    // The second bound keeps an entries value above 64 from writing past the block; such a value
    // is cut without a message.
    for (int b = 0; b < N; ++b)
        for (int e = 0; e < cal[b].entries && e < kWindowBlockEntries; ++e)
            blocks[b][e] = cal[b].window;
}

constexpr VideoWindowTables Build() {
    // The braces zero every entry first; Fill writes only the used ones, so the zero remainder of
    // each block comes from here.
    VideoWindowTables t{};
    // Each table must go to its own member. The compiler catches a mix-up only where block counts
    // differ: scartRgb and kind3 both have 7, kind1 and kind2 both 16.
    Fill(t.scartRgb, kScartRgb);
    Fill(t.kind0, kKind0);
    Fill(t.kind1, kKind1);
    Fill(t.kind2, kKind2);
    Fill(t.kind3, kKind3);
    return t;
}

}  // namespace

// Built at compile time: read-only data, no start-up work.
constexpr VideoWindowTables kVideoWindows = Build();

}  // namespace board
