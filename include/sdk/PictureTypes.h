// Panel, gamma, DLC, colour-matrix, noise-reduction and overdrive records
// handed to the SDK. Layouts are the SDK's: offsets are checked below because
// the SDK reads these records byte by byte, also on the 32-bit target.
#pragma once

#include <cstddef>

#include "sdk/VapiTypes.h"

// ---- panel ----

// Enumerations of the panel record; the values belong to the SDK and pass
// through unchanged. Four bytes wide in the record.
enum VAPI_PNL_LINK_TYPE : S32 {};
// There are no enumerators, so a configuration number has to be cast to this type. The fixed S32
// base makes each 32-bit value a valid one and keeps the member at four bytes in the record below.
enum VAPI_PNL_ASPECT_RATIO : S32 {};
enum VAPI_PNL_TIBITMODE : S32 {};
enum VAPI_PNL_OUTPUTFORMAT_BITMODE : S32 {};
enum VAPI_PNL_OUT_TIMING_MODE : S32 {};

// Picture-quality window.
enum VAPI_PQ_WIN : S32 {
    VAPI_PQ_MAIN_WINDOW = 0,
    VAPI_PQ_SUB_WINDOW = 1,
};

// Byte-packed: members follow one another without gaps.
struct VAPI_PACKED VAPI_PanelType {
    // The record holds only the address, so the text must outlive each reader of the name. This is
    // also the one member whose width depends on the platform, which is why the checks below count
    // from its end.
    const char* m_pPanelName;
    VAPI_BOOL m_bPanelDither;
    // Sits one byte after the dither flag and is therefore misaligned. Copy such members by value;
    // reading one through an ordinary pointer to its type assumes an alignment that the packed
    // record does not give.
    VAPI_PNL_LINK_TYPE m_ePanelLinkType;
    VAPI_BOOL m_bPanelDualPort;
    VAPI_BOOL m_bPanelSwapPort;
    VAPI_BOOL m_bPanelSwapOdd_ML;
    VAPI_BOOL m_bPanelSwapEven_ML;
    VAPI_BOOL m_bPanelSwapOdd_RB;
    VAPI_BOOL m_bPanelSwapEven_RB;
    VAPI_BOOL m_bPanelSwapLVDS_POL;
    VAPI_BOOL m_bPanelSwapLVDS_CH;
    VAPI_BOOL m_bPanelPDP10BIT;
    VAPI_BOOL m_bPanelLVDS_TI_MODE;
    U8 m_ucPanelDCLKDelay;
    VAPI_BOOL m_bPanelInvDCLK;
    VAPI_BOOL m_bPanelInvDE;
    VAPI_BOOL m_bPanelInvHSync;
    VAPI_BOOL m_bPanelInvVSync;
    U8 m_ucPanelDCKLCurrent;
    U8 m_ucPanelDECurrent;
    U8 m_ucPanelODDDataCurrent;
    U8 m_ucPanelEvenDataCurrent;
    U16 m_wPanelOnTiming1;
    U16 m_wPanelOnTiming2;
    U16 m_wPanelOffTiming1;
    U16 m_wPanelOffTiming2;
    U8 m_ucPanelHSyncWidth;
    U8 m_ucPanelHSyncBackPorch;
    U8 m_ucPanelVSyncWidth;
    U8 m_ucPanelVBackPorch;
    U16 m_wPanelHStart;
    U16 m_wPanelVStart;
    U16 m_wPanelWidth;
    U16 m_wPanelHeight;
    // The maximum comes first, then the unprefixed value, then the minimum, here and for VTotal
    // and DCLK. All three have the same type, so a positional initialiser in rising order would
    // compile and swap the limits.
    U16 m_wPanelMaxHTotal;
    U16 m_wPanelHTotal;
    U16 m_wPanelMinHTotal;
    U16 m_wPanelMaxVTotal;
    U16 m_wPanelVTotal;
    U16 m_wPanelMinVTotal;
    // A value above 255 loses its high bits on assignment: 297 would be stored as 41.
    U8 m_dwPanelMaxDCLK;  // 8 bits in this SDK, whatever the prefix says
    U8 m_dwPanelDCLK;
    U8 m_dwPanelMinDCLK;
    U16 m_wSpreadSpectrumStep;
    U16 m_wSpreadSpectrumSpan;
    U8 m_ucDimmingCtl;
    U8 m_ucMaxPWMVal;
    U8 m_ucMinPWMVal;
    VAPI_BOOL m_bPanelDeinterMode;
    // Four bytes wide despite the "uc" prefix, like the other enumeration members further down, so
    // the next member starts at 71 and not at 68.
    VAPI_PNL_ASPECT_RATIO m_ucPanelAspectRatio;
    U16 m_u16LVDSTxSwapValue;
    VAPI_PNL_TIBITMODE m_ucTiBitMode;
    VAPI_PNL_OUTPUTFORMAT_BITMODE m_ucOutputFormatBitMode;
    VAPI_BOOL m_bPanelSwapOdd_RG;
    VAPI_BOOL m_bPanelSwapEven_RG;
    VAPI_BOOL m_bPanelSwapOdd_GB;
    VAPI_BOOL m_bPanelSwapEven_GB;
    VAPI_BOOL m_bPanelDoubleClk;
    // Here the "dw" prefix does mean 32 bits, unlike the DCLK members above.
    U32 m_dwPanelMaxSET;
    U32 m_dwPanelMinSET;
    VAPI_PNL_OUT_TIMING_MODE m_ucOutTimingMode;
    VAPI_BOOL bPanel3DFreerunFlag;
    VAPI_BOOL bPanel2DFreerunFlag;
    VAPI_BOOL bPanelReverseFlag;
    VAPI_BOOL bSGPanelFlag;
    VAPI_BOOL bXCOutput120hzSGPanelFlag;
};
// Offsets after the name pointer (4 bytes on the target, 8 on a 64-bit host).
#define VAPI_PANEL_AT(member, pos) \
    static_assert(offsetof(VAPI_PanelType, member) == sizeof(void*) + (pos), #member)
// The positions are relative: 0 means byte 4 on the 32-bit target and byte 8 on a 64-bit host. A
// member that is inserted, resized or moved fails the build at the first position it disturbs. A
// change to another type of the same width is not noticed.
VAPI_PANEL_AT(m_bPanelDither, 0);
// Shows that packing is in force. With natural alignment the four-byte enumeration would start at
// 4 after the pointer instead of 1.
VAPI_PANEL_AT(m_ePanelLinkType, 1);
VAPI_PANEL_AT(m_bPanelDualPort, 5);
VAPI_PANEL_AT(m_bPanelSwapPort, 6);
VAPI_PANEL_AT(m_bPanelSwapOdd_ML, 7);
VAPI_PANEL_AT(m_bPanelSwapEven_ML, 8);
VAPI_PANEL_AT(m_bPanelSwapOdd_RB, 9);
VAPI_PANEL_AT(m_bPanelSwapEven_RB, 10);
VAPI_PANEL_AT(m_bPanelSwapLVDS_POL, 11);
VAPI_PANEL_AT(m_bPanelSwapLVDS_CH, 12);
VAPI_PANEL_AT(m_bPanelPDP10BIT, 13);
VAPI_PANEL_AT(m_bPanelLVDS_TI_MODE, 14);
VAPI_PANEL_AT(m_ucPanelDCLKDelay, 15);
VAPI_PANEL_AT(m_bPanelInvDCLK, 16);
VAPI_PANEL_AT(m_bPanelInvDE, 17);
VAPI_PANEL_AT(m_bPanelInvHSync, 18);
VAPI_PANEL_AT(m_bPanelInvVSync, 19);
VAPI_PANEL_AT(m_ucPanelDCKLCurrent, 20);
VAPI_PANEL_AT(m_ucPanelDECurrent, 21);
VAPI_PANEL_AT(m_ucPanelODDDataCurrent, 22);
VAPI_PANEL_AT(m_ucPanelEvenDataCurrent, 23);
VAPI_PANEL_AT(m_wPanelOnTiming1, 24);
VAPI_PANEL_AT(m_wPanelOnTiming2, 26);
VAPI_PANEL_AT(m_wPanelOffTiming1, 28);
VAPI_PANEL_AT(m_wPanelOffTiming2, 30);
VAPI_PANEL_AT(m_ucPanelHSyncWidth, 32);
VAPI_PANEL_AT(m_ucPanelHSyncBackPorch, 33);
VAPI_PANEL_AT(m_ucPanelVSyncWidth, 34);
VAPI_PANEL_AT(m_ucPanelVBackPorch, 35);
VAPI_PANEL_AT(m_wPanelHStart, 36);
VAPI_PANEL_AT(m_wPanelVStart, 38);
VAPI_PANEL_AT(m_wPanelWidth, 40);
VAPI_PANEL_AT(m_wPanelHeight, 42);
VAPI_PANEL_AT(m_wPanelMaxHTotal, 44);
VAPI_PANEL_AT(m_wPanelHTotal, 46);
VAPI_PANEL_AT(m_wPanelMinHTotal, 48);
VAPI_PANEL_AT(m_wPanelMaxVTotal, 50);
VAPI_PANEL_AT(m_wPanelVTotal, 52);
VAPI_PANEL_AT(m_wPanelMinVTotal, 54);
VAPI_PANEL_AT(m_dwPanelMaxDCLK, 56);
VAPI_PANEL_AT(m_dwPanelDCLK, 57);
VAPI_PANEL_AT(m_dwPanelMinDCLK, 58);
// The three one-byte clocks at 56 to 58 put this 16-bit member on an odd position; widening the
// clocks to their prefix would move everything from here on.
VAPI_PANEL_AT(m_wSpreadSpectrumStep, 59);
VAPI_PANEL_AT(m_wSpreadSpectrumSpan, 61);
VAPI_PANEL_AT(m_ucDimmingCtl, 63);
VAPI_PANEL_AT(m_ucMaxPWMVal, 64);
VAPI_PANEL_AT(m_ucMinPWMVal, 65);
VAPI_PANEL_AT(m_bPanelDeinterMode, 66);
VAPI_PANEL_AT(m_ucPanelAspectRatio, 67);
VAPI_PANEL_AT(m_u16LVDSTxSwapValue, 71);
VAPI_PANEL_AT(m_ucTiBitMode, 73);
VAPI_PANEL_AT(m_ucOutputFormatBitMode, 77);
VAPI_PANEL_AT(m_bPanelSwapOdd_RG, 81);
VAPI_PANEL_AT(m_bPanelSwapEven_RG, 82);
VAPI_PANEL_AT(m_bPanelSwapOdd_GB, 83);
VAPI_PANEL_AT(m_bPanelSwapEven_GB, 84);
VAPI_PANEL_AT(m_bPanelDoubleClk, 85);
VAPI_PANEL_AT(m_dwPanelMaxSET, 86);
VAPI_PANEL_AT(m_dwPanelMinSET, 90);
VAPI_PANEL_AT(m_ucOutTimingMode, 94);
VAPI_PANEL_AT(bPanel3DFreerunFlag, 98);
VAPI_PANEL_AT(bPanel2DFreerunFlag, 99);
VAPI_PANEL_AT(bPanelReverseFlag, 100);
VAPI_PANEL_AT(bSGPanelFlag, 101);
VAPI_PANEL_AT(bXCOutput120hzSGPanelFlag, 102);
#undef VAPI_PANEL_AT
// The last flag is at 102 and one byte long, and a packed record has no tail padding, so the total
// is 107 bytes on the target and 111 on a 64-bit host. Code must use sizeof and not a fixed
// number.
static_assert(sizeof(VAPI_PanelType) == sizeof(void*) + 103, "VAPI_PanelType is packed");

// Naturally aligned; three bytes of tail padding.
struct PanelBacklightPWMInfo {
    // Members run from wide to narrow, so natural alignment leaves no gaps between them. The
    // similar TunerPWMInfo is packed and has other members, so the two records cannot be copied
    // onto each other.
    U32 u32PeriodPWM;
    U32 u32DutyPWM;
    U16 u16DivPWM;
    U16 u16MaxPWMvalue;
    U16 u16MinPWMvalue;
    U8 m_u8BOARD_PWM_PORT;
    VAPI_BOOL bPolPWM;
    VAPI_BOOL bBakclightFreq2Vfreq;
};
// No pointer precedes these members, so the positions are absolute and the same on 32-bit and
// 64-bit builds.
#define VAPI_PWM_AT(member, pos) \
    static_assert(offsetof(PanelBacklightPWMInfo, member) == (pos), #member)
VAPI_PWM_AT(u32PeriodPWM, 0);
VAPI_PWM_AT(u32DutyPWM, 4);
VAPI_PWM_AT(u16DivPWM, 8);
VAPI_PWM_AT(u16MaxPWMvalue, 10);
VAPI_PWM_AT(u16MinPWMvalue, 12);
VAPI_PWM_AT(m_u8BOARD_PWM_PORT, 14);
VAPI_PWM_AT(bPolPWM, 15);
VAPI_PWM_AT(bBakclightFreq2Vfreq, 16);
#undef VAPI_PWM_AT
// The members end at byte 17, and the four-byte alignment of the U32 members rounds the size up to
// 20. Assigning the members one by one does not set the three tail bytes; clear the record first
// if its raw bytes matter.
static_assert(sizeof(PanelBacklightPWMInfo) == 20, "PanelBacklightPWMInfo is 20 bytes");

// ---- gamma ----

// One gamma table; also the exact layout of the binary gamma file.
struct GAMMA_TABLE_t {
    // Only byte arrays are used, so there is neither padding nor byte order to consider, and a
    // file image can be read straight into the record. Changing a length or the red, green, blue
    // order would make existing gamma files unreadable.
    U8 u8RedTable[386];
    U8 u8GreenTable[386];
    U8 u8BlueTable[386];
};
static_assert(offsetof(GAMMA_TABLE_t, u8GreenTable) == 386, "u8GreenTable");
static_assert(offsetof(GAMMA_TABLE_t, u8BlueTable) == 772, "u8BlueTable");
static_assert(sizeof(GAMMA_TABLE_t) == 1158, "GAMMA_TABLE_t is 1158 bytes");

// ---- dynamic luminance control ----

// Selects a curve of VAPI_XC_DLC_init.
enum E_VAPI_DLC_PURE_INIT_CURVE {
    E_VAPI_DLC_PURE_INIT_CURVE_LUMA = 0,
    E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_A = 1,
    E_VAPI_DLC_PURE_INIT_CURVE_LUMA2_B = 2,
    // This curve has 17 entries where the luma curves have 16, so code that picks the destination
    // by this enumeration must pick the length with it. A common length of 16 would leave the last
    // entry unset, and 17 would run past a luma curve.
    E_VAPI_DLC_PURE_INIT_CURVE_HISTOGRAM_LIMIT = 3,
};

// Naturally aligned, 272 bytes. The reserved runs are SDK members this
// library does not fill.
struct VAPI_XC_DLC_init {
    // The reserved runs hold the later members at their SDK positions, so they must keep their
    // lengths. This one ends at 92, a multiple of four, and the U32 after it needs no padding.
    U8 u8Reserved0[92];
    U32 u32DLCVersionInfo;
    U8 tLumaCurve[16];
    U8 tLumaCurve2_a[16];
    U8 tLumaCurve2_b[16];
    // Covers 144 to 159. It has no check of its own, but a wrong length would show in the check
    // that u8_L_L_U is at 160.
    U8 u8Reserved1[16];
    U8 u8_L_L_U;
    U8 u8_L_L_D;
    U8 u8_L_H_U;
    U8 u8_L_H_D;
    U8 u8_S_L_U;
    U8 u8_S_L_D;
    U8 u8_S_H_U;
    U8 u8_S_H_D;
    U8 ucCGCCGain_offset;
    U8 ucCGCChroma_GainLimitH;
    U8 ucCGCChroma_GainLimitL;
    U8 ucCGCYCslope;
    U8 ucCGCYth;
    U8 ucDlcPureImageMode;
    U8 ucDlcLevelLimit;
    U8 ucDlcAvgDelta;
    U8 ucDlcAvgDeltaStill;
    U8 ucDlcFastAlphaBlending;
    U8 u8Reserved2[3];
    U8 ucDlcYAvgThresholdH;
    U8 ucDlcYAvgThresholdL;
    U8 ucDlcBLEPoint;
    U8 ucDlcWLEPoint;
    // These four bit-fields share byte 185. Each flag keeps only the lowest bit of what is
    // assigned, so 2 would be stored as 0; reduce a setting to 0 or 1 first. The order of bits
    // within the byte is the compiler's choice, so the declaration order matters.
    U8 bCGCCGainCtrl : 1;
    U8 bEnableBLE : 1;
    U8 bEnableWLE : 1;
    U8 u8ReservedBits : 5;
    // Stands apart from the H and L thresholds at 181 and 182, so the three cannot be filled as
    // one run.
    U8 ucDlcYAvgThresholdM;
    U8 ucDlcCurveMode;
    U8 ucDlcCurveModeMixAlpha;
    U8 ucDlcAlgorithmMode;
    U8 tDlcHistogramLimitCurve[17];
    U8 ucDlcSepPointH;
    U8 ucDlcSepPointL;
    // Occupies byte 209, so that the 16-bit members start at the even position 210 without hidden
    // padding.
    U8 u8Reserved3;
    U16 uwDlcBleStartPointTH;
    U16 uwDlcBleEndPointTH;
    U8 ucDlcCurveDiff_L_TH;
    U8 ucDlcCurveDiff_H_TH;
    U16 uwDlcBLESlopPoint_1;
    U16 uwDlcBLESlopPoint_2;
    U16 uwDlcBLESlopPoint_3;
    U16 uwDlcBLESlopPoint_4;
    U16 uwDlcBLESlopPoint_5;
    U16 uwDlcDark_BLE_Slop_Min;
    U8 ucDlcCurveDiffCoringTH;
    U8 ucDlcAlphaBlendingMin;
    U8 ucDlcAlphaBlendingMax;
    U8 ucDlcFlicker_alpha;
    U8 ucDlcYAVG_L_TH;
    U8 ucDlcYAVG_H_TH;
    U8 ucDlcDiffBase_L;
    U8 ucDlcDiffBase_M;
    U8 ucDlcDiffBase_H;
    // Runs from 237 to 271 and brings the record to 272 bytes, a multiple of four, so no tail
    // padding follows.
    U8 u8Reserved4[35];
};
#define VAPI_DLC_AT(member, pos) static_assert(offsetof(VAPI_XC_DLC_init, member) == (pos), #member)
VAPI_DLC_AT(u32DLCVersionInfo, 92);
VAPI_DLC_AT(tLumaCurve, 96);
VAPI_DLC_AT(tLumaCurve2_a, 112);
VAPI_DLC_AT(tLumaCurve2_b, 128);
VAPI_DLC_AT(u8_L_L_U, 160);
VAPI_DLC_AT(u8_L_L_D, 161);
VAPI_DLC_AT(u8_L_H_U, 162);
VAPI_DLC_AT(u8_L_H_D, 163);
VAPI_DLC_AT(u8_S_L_U, 164);
VAPI_DLC_AT(u8_S_L_D, 165);
VAPI_DLC_AT(u8_S_H_U, 166);
VAPI_DLC_AT(u8_S_H_D, 167);
VAPI_DLC_AT(ucCGCCGain_offset, 168);
VAPI_DLC_AT(ucCGCChroma_GainLimitH, 169);
VAPI_DLC_AT(ucCGCChroma_GainLimitL, 170);
VAPI_DLC_AT(ucCGCYCslope, 171);
VAPI_DLC_AT(ucCGCYth, 172);
VAPI_DLC_AT(ucDlcPureImageMode, 173);
VAPI_DLC_AT(ucDlcLevelLimit, 174);
VAPI_DLC_AT(ucDlcAvgDelta, 175);
VAPI_DLC_AT(ucDlcAvgDeltaStill, 176);
VAPI_DLC_AT(ucDlcFastAlphaBlending, 177);
VAPI_DLC_AT(ucDlcYAvgThresholdH, 181);
VAPI_DLC_AT(ucDlcYAvgThresholdL, 182);
VAPI_DLC_AT(ucDlcBLEPoint, 183);
VAPI_DLC_AT(ucDlcWLEPoint, 184);
// offsetof cannot be applied to bit-fields, so the flags have no check. This one and the one
// before it, at 184, prove together that they take exactly one byte.
VAPI_DLC_AT(ucDlcYAvgThresholdM, 186);
VAPI_DLC_AT(ucDlcCurveMode, 187);
VAPI_DLC_AT(ucDlcCurveModeMixAlpha, 188);
VAPI_DLC_AT(ucDlcAlgorithmMode, 189);
VAPI_DLC_AT(tDlcHistogramLimitCurve, 190);
VAPI_DLC_AT(ucDlcSepPointH, 207);
VAPI_DLC_AT(ucDlcSepPointL, 208);
VAPI_DLC_AT(uwDlcBleStartPointTH, 210);
VAPI_DLC_AT(uwDlcBleEndPointTH, 212);
VAPI_DLC_AT(ucDlcCurveDiff_L_TH, 214);
VAPI_DLC_AT(ucDlcCurveDiff_H_TH, 215);
VAPI_DLC_AT(uwDlcBLESlopPoint_1, 216);
VAPI_DLC_AT(uwDlcBLESlopPoint_2, 218);
VAPI_DLC_AT(uwDlcBLESlopPoint_3, 220);
VAPI_DLC_AT(uwDlcBLESlopPoint_4, 222);
VAPI_DLC_AT(uwDlcBLESlopPoint_5, 224);
VAPI_DLC_AT(uwDlcDark_BLE_Slop_Min, 226);
VAPI_DLC_AT(ucDlcCurveDiffCoringTH, 228);
VAPI_DLC_AT(ucDlcAlphaBlendingMin, 229);
VAPI_DLC_AT(ucDlcAlphaBlendingMax, 230);
VAPI_DLC_AT(ucDlcFlicker_alpha, 231);
VAPI_DLC_AT(ucDlcYAVG_L_TH, 232);
VAPI_DLC_AT(ucDlcYAVG_H_TH, 233);
VAPI_DLC_AT(ucDlcDiffBase_L, 234);
VAPI_DLC_AT(ucDlcDiffBase_M, 235);
VAPI_DLC_AT(ucDlcDiffBase_H, 236);
VAPI_DLC_AT(u8Reserved4, 237);
#undef VAPI_DLC_AT
static_assert(sizeof(VAPI_XC_DLC_init) == 272, "VAPI_XC_DLC_init is 272 bytes");

// ---- colour matrices ----

// Thirteen arrays of signed 16-bit entries, nothing else.
struct VAPI_COLOR_MATRIX {
    // SD comes before HD here, but the correction matrices below start with HDTV before SDTV,
    // YPbPr has SD first and HDMI has HD first. Fill them by name, since the equal lengths hide a
    // mix-up.
    S16 tSDTVYuv2rgb[9];
    S16 tHDTVYuv2rgb[9];
    S16 tDefaultColorCorrectionMatrix[32];
    S16 tHDTVColorCorrectionMatrix[32];
    S16 tSDTVColorCorrectionMatrix[32];
    S16 tATVColorCorrectionMatrix[32];
    S16 tSDYPbPrColorCorrectionMatrix[32];
    S16 tHDYPbPrColorCorrectionMatrix[32];
    S16 tHDHdmiColorCorrectionMatrix[32];
    S16 tSDHdmiColorCorrectionMatrix[32];
    S16 tAVColorCorrectionMatrix[32];
    S16 tSVColorCorrectionMatrix[32];
    S16 tVgaColorCorrectionMatrix[32];
};
#define VAPI_MATRIX_AT(member, pos) \
    static_assert(offsetof(VAPI_COLOR_MATRIX, member) == (pos), #member)
// Swapping two arrays of equal length would leave the total size unchanged; only these checks by
// name catch it.
VAPI_MATRIX_AT(tSDTVYuv2rgb, 0);
VAPI_MATRIX_AT(tHDTVYuv2rgb, 18);
VAPI_MATRIX_AT(tDefaultColorCorrectionMatrix, 36);
VAPI_MATRIX_AT(tHDTVColorCorrectionMatrix, 100);
VAPI_MATRIX_AT(tSDTVColorCorrectionMatrix, 164);
VAPI_MATRIX_AT(tATVColorCorrectionMatrix, 228);
VAPI_MATRIX_AT(tSDYPbPrColorCorrectionMatrix, 292);
VAPI_MATRIX_AT(tHDYPbPrColorCorrectionMatrix, 356);
VAPI_MATRIX_AT(tHDHdmiColorCorrectionMatrix, 420);
VAPI_MATRIX_AT(tSDHdmiColorCorrectionMatrix, 484);
VAPI_MATRIX_AT(tAVColorCorrectionMatrix, 548);
VAPI_MATRIX_AT(tSVColorCorrectionMatrix, 612);
VAPI_MATRIX_AT(tVgaColorCorrectionMatrix, 676);
#undef VAPI_MATRIX_AT
// Two arrays of 9 and eleven of 32 make 370 entries of two bytes, which gives 740.
static_assert(sizeof(VAPI_COLOR_MATRIX) == 740, "VAPI_COLOR_MATRIX is 740 bytes");

// ---- automatic noise reduction ----

// Naturally aligned; one byte of tail padding.
struct VAPI_AUTO_NR_INIT_PARAM {
    U16 LOW2MID_THR;
    U16 MID2LOW_THR;
    U16 MID2HIGH_THR;
    U16 HIGH2MID_THR;
    U8 DEBUG_LEVEL;
};
static_assert(offsetof(VAPI_AUTO_NR_INIT_PARAM, MID2LOW_THR) == 2, "MID2LOW_THR");
static_assert(offsetof(VAPI_AUTO_NR_INIT_PARAM, MID2HIGH_THR) == 4, "MID2HIGH_THR");
static_assert(offsetof(VAPI_AUTO_NR_INIT_PARAM, HIGH2MID_THR) == 6, "HIGH2MID_THR");
static_assert(offsetof(VAPI_AUTO_NR_INIT_PARAM, DEBUG_LEVEL) == 8, "DEBUG_LEVEL");
// The level ends at byte 9, and the two-byte alignment of the thresholds rounds the size up to 10.
static_assert(sizeof(VAPI_AUTO_NR_INIT_PARAM) == 10, "VAPI_AUTO_NR_INIT_PARAM is 10 bytes");

// ---- overdrive ----

// Three channels of 1056 bytes.
struct OD_TABLE_t {
    // Byte arrays need no padding, so the channels lie back to back at 0, 1056 and 2112.
    U8 u8Channel1[1056];
    U8 u8Channel2[1056];
    U8 u8Channel3[1056];
};
static_assert(offsetof(OD_TABLE_t, u8Channel2) == 1056, "u8Channel2");
static_assert(offsetof(OD_TABLE_t, u8Channel3) == 2112, "u8Channel3");
static_assert(sizeof(OD_TABLE_t) == 3168, "OD_TABLE_t is 3168 bytes");
