/*
 * Turns picture setting records into log items keyed by member name. sdkstub::Put opens a record
 * item in the value, calls the describer for the record's type and closes the item, so a describer
 * here only appends members and must close whatever it opens itself. The order of the calls is the
 * order of the keys in the printed JSON. Records of one type should yield equal numbers of items,
 * because the recorder reserves room for later ones from the count it last stored.
 */
#include "describe/PictureRecords.h"

#include <cstring>

// The panel name is followed to its text here, where SDK_M would log just "<pointer>". Value::Text
// copies the characters, so the log does not need the name's memory once this returns, but during
// the call the pointer must be null or lead to NUL-terminated text.
void Describe(const VAPI_PanelType& r, sdkstub::Value& v) {
    // Described during the call, while the text is still the dictionary's.
    const char* name;
    // Copying the pointer's bytes out avoids a direct read of a member that a packed layout may
    // leave misaligned.
    std::memcpy(&name, reinterpret_cast<const char*>(&r) + offsetof(VAPI_PanelType, m_pPanelName),
                sizeof name);
    // Text without a length runs strlen, so null has to take the other branch. Both branches add
    // exactly one item under the same key.
    if (name != nullptr)
        v.Text("m_pPanelName", name);
    else
        v.Null("m_pPanelName");
    SDK_M(v, r, m_bPanelDither);
    SDK_M(v, r, m_ePanelLinkType);
    SDK_M(v, r, m_bPanelDualPort);
    SDK_M(v, r, m_bPanelSwapPort);
    SDK_M(v, r, m_bPanelSwapOdd_ML);
    SDK_M(v, r, m_bPanelSwapEven_ML);
    SDK_M(v, r, m_bPanelSwapOdd_RB);
    SDK_M(v, r, m_bPanelSwapEven_RB);
    SDK_M(v, r, m_bPanelSwapLVDS_POL);
    SDK_M(v, r, m_bPanelSwapLVDS_CH);
    SDK_M(v, r, m_bPanelPDP10BIT);
    SDK_M(v, r, m_bPanelLVDS_TI_MODE);
    SDK_M(v, r, m_ucPanelDCLKDelay);
    SDK_M(v, r, m_bPanelInvDCLK);
    SDK_M(v, r, m_bPanelInvDE);
    SDK_M(v, r, m_bPanelInvHSync);
    SDK_M(v, r, m_bPanelInvVSync);
    SDK_M(v, r, m_ucPanelDCKLCurrent);
    SDK_M(v, r, m_ucPanelDECurrent);
    SDK_M(v, r, m_ucPanelODDDataCurrent);
    SDK_M(v, r, m_ucPanelEvenDataCurrent);
    SDK_M(v, r, m_wPanelOnTiming1);
    SDK_M(v, r, m_wPanelOnTiming2);
    SDK_M(v, r, m_wPanelOffTiming1);
    SDK_M(v, r, m_wPanelOffTiming2);
    SDK_M(v, r, m_ucPanelHSyncWidth);
    SDK_M(v, r, m_ucPanelHSyncBackPorch);
    SDK_M(v, r, m_ucPanelVSyncWidth);
    SDK_M(v, r, m_ucPanelVBackPorch);
    SDK_M(v, r, m_wPanelHStart);
    SDK_M(v, r, m_wPanelVStart);
    SDK_M(v, r, m_wPanelWidth);
    SDK_M(v, r, m_wPanelHeight);
    SDK_M(v, r, m_wPanelMaxHTotal);
    SDK_M(v, r, m_wPanelHTotal);
    SDK_M(v, r, m_wPanelMinHTotal);
    SDK_M(v, r, m_wPanelMaxVTotal);
    SDK_M(v, r, m_wPanelVTotal);
    SDK_M(v, r, m_wPanelMinVTotal);
    SDK_M(v, r, m_dwPanelMaxDCLK);
    SDK_M(v, r, m_dwPanelDCLK);
    SDK_M(v, r, m_dwPanelMinDCLK);
    SDK_M(v, r, m_wSpreadSpectrumStep);
    SDK_M(v, r, m_wSpreadSpectrumSpan);
    SDK_M(v, r, m_ucDimmingCtl);
    SDK_M(v, r, m_ucMaxPWMVal);
    SDK_M(v, r, m_ucMinPWMVal);
    SDK_M(v, r, m_bPanelDeinterMode);
    SDK_M(v, r, m_ucPanelAspectRatio);
    SDK_M(v, r, m_u16LVDSTxSwapValue);
    SDK_M(v, r, m_ucTiBitMode);
    SDK_M(v, r, m_ucOutputFormatBitMode);
    SDK_M(v, r, m_bPanelSwapOdd_RG);
    SDK_M(v, r, m_bPanelSwapEven_RG);
    SDK_M(v, r, m_bPanelSwapOdd_GB);
    SDK_M(v, r, m_bPanelSwapEven_GB);
    SDK_M(v, r, m_bPanelDoubleClk);
    SDK_M(v, r, m_dwPanelMaxSET);
    SDK_M(v, r, m_dwPanelMinSET);
    SDK_M(v, r, m_ucOutTimingMode);
    SDK_M(v, r, bPanel3DFreerunFlag);
    SDK_M(v, r, bPanel2DFreerunFlag);
    SDK_M(v, r, bPanelReverseFlag);
    SDK_M(v, r, bSGPanelFlag);
    SDK_M(v, r, bXCOutput120hzSGPanelFlag);
}

// Put stores signed or one-byte numbers as Int and wider unsigned ones as Unsigned, so a 32-bit
// unsigned period of 4294967295 is logged as that number and not as -1.
void Describe(const PanelBacklightPWMInfo& r, sdkstub::Value& v) {
    SDK_M(v, r, u32PeriodPWM);
    SDK_M(v, r, u32DutyPWM);
    SDK_M(v, r, u16DivPWM);
    SDK_M(v, r, u16MaxPWMvalue);
    SDK_M(v, r, u16MinPWMvalue);
    SDK_M(v, r, m_u8BOARD_PWM_PORT);
    SDK_M(v, r, bPolPWM);
    SDK_M(v, r, bBakclightFreq2Vfreq);
}

void Describe(const GAMMA_TABLE_t& r, sdkstub::Value& v) {
    SDK_M(v, r, u8RedTable);
    SDK_M(v, r, u8GreenTable);
    SDK_M(v, r, u8BlueTable);
}

void Describe(const VAPI_XC_DLC_init& r, sdkstub::Value& v) {
    SDK_M(v, r, u32DLCVersionInfo);
    SDK_M(v, r, tLumaCurve);
    SDK_M(v, r, tLumaCurve2_a);
    SDK_M(v, r, tLumaCurve2_b);
    SDK_M(v, r, u8_L_L_U);
    SDK_M(v, r, u8_L_L_D);
    SDK_M(v, r, u8_L_H_U);
    SDK_M(v, r, u8_L_H_D);
    SDK_M(v, r, u8_S_L_U);
    SDK_M(v, r, u8_S_L_D);
    SDK_M(v, r, u8_S_H_U);
    SDK_M(v, r, u8_S_H_D);
    SDK_M(v, r, ucCGCCGain_offset);
    SDK_M(v, r, ucCGCChroma_GainLimitH);
    SDK_M(v, r, ucCGCChroma_GainLimitL);
    SDK_M(v, r, ucCGCYCslope);
    SDK_M(v, r, ucCGCYth);
    SDK_M(v, r, ucDlcPureImageMode);
    SDK_M(v, r, ucDlcLevelLimit);
    SDK_M(v, r, ucDlcAvgDelta);
    SDK_M(v, r, ucDlcAvgDeltaStill);
    SDK_M(v, r, ucDlcFastAlphaBlending);
    SDK_M(v, r, ucDlcYAvgThresholdH);
    SDK_M(v, r, ucDlcYAvgThresholdL);
    SDK_M(v, r, ucDlcBLEPoint);
    SDK_M(v, r, ucDlcWLEPoint);
    // These are passed by value instead of through SDK_M: the macro relies on offsetof, which
    // cannot be applied to a bit-field, while a plain read works for either kind of member.
    v.Int("bCGCCGainCtrl", r.bCGCCGainCtrl);
    v.Int("bEnableBLE", r.bEnableBLE);
    v.Int("bEnableWLE", r.bEnableWLE);
    SDK_M(v, r, ucDlcYAvgThresholdM);
    SDK_M(v, r, ucDlcCurveMode);
    SDK_M(v, r, ucDlcCurveModeMixAlpha);
    SDK_M(v, r, ucDlcAlgorithmMode);
    SDK_M(v, r, tDlcHistogramLimitCurve);
    SDK_M(v, r, ucDlcSepPointH);
    SDK_M(v, r, ucDlcSepPointL);
    SDK_M(v, r, uwDlcBleStartPointTH);
    SDK_M(v, r, uwDlcBleEndPointTH);
    SDK_M(v, r, ucDlcCurveDiff_L_TH);
    SDK_M(v, r, ucDlcCurveDiff_H_TH);
    SDK_M(v, r, uwDlcBLESlopPoint_1);
    SDK_M(v, r, uwDlcBLESlopPoint_2);
    SDK_M(v, r, uwDlcBLESlopPoint_3);
    SDK_M(v, r, uwDlcBLESlopPoint_4);
    SDK_M(v, r, uwDlcBLESlopPoint_5);
    SDK_M(v, r, uwDlcDark_BLE_Slop_Min);
    SDK_M(v, r, ucDlcCurveDiffCoringTH);
    SDK_M(v, r, ucDlcAlphaBlendingMin);
    SDK_M(v, r, ucDlcAlphaBlendingMax);
    SDK_M(v, r, ucDlcFlicker_alpha);
    SDK_M(v, r, ucDlcYAVG_L_TH);
    SDK_M(v, r, ucDlcYAVG_H_TH);
    SDK_M(v, r, ucDlcDiffBase_L);
    SDK_M(v, r, ucDlcDiffBase_M);
    SDK_M(v, r, ucDlcDiffBase_H);
}

// A member that is itself a record is logged through its own type's Describe, and one that is a
// non-char array becomes a list, so nested data keeps its shape. A record type without a describer
// would not compile here.
void Describe(const VAPI_COLOR_MATRIX& r, sdkstub::Value& v) {
    SDK_M(v, r, tSDTVYuv2rgb);
    SDK_M(v, r, tHDTVYuv2rgb);
    SDK_M(v, r, tDefaultColorCorrectionMatrix);
    SDK_M(v, r, tHDTVColorCorrectionMatrix);
    SDK_M(v, r, tSDTVColorCorrectionMatrix);
    SDK_M(v, r, tATVColorCorrectionMatrix);
    SDK_M(v, r, tSDYPbPrColorCorrectionMatrix);
    SDK_M(v, r, tHDYPbPrColorCorrectionMatrix);
    SDK_M(v, r, tHDHdmiColorCorrectionMatrix);
    SDK_M(v, r, tSDHdmiColorCorrectionMatrix);
    SDK_M(v, r, tAVColorCorrectionMatrix);
    SDK_M(v, r, tSVColorCorrectionMatrix);
    SDK_M(v, r, tVgaColorCorrectionMatrix);
}

// If all five members are plain numbers, a record alone in its value takes six items: Put opens
// item 0, the members land at 1 to 5, and Close sets the span to 6 - 0 - 1 = 5. A reader then
// finds the next sibling at 0 + 1 + 5 = 6.
void Describe(const VAPI_AUTO_NR_INIT_PARAM& r, sdkstub::Value& v) {
    SDK_M(v, r, LOW2MID_THR);
    SDK_M(v, r, MID2LOW_THR);
    SDK_M(v, r, MID2HIGH_THR);
    SDK_M(v, r, HIGH2MID_THR);
    SDK_M(v, r, DEBUG_LEVEL);
}

void Describe(const OD_TABLE_t& r, sdkstub::Value& v) {
    SDK_M(v, r, u8Channel1);
    SDK_M(v, r, u8Channel2);
    SDK_M(v, r, u8Channel3);
}
