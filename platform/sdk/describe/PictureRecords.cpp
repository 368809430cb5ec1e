#include "describe/PictureRecords.h"

#include <cstring>

using sdkstub::Json;

Json Describe(const VAPI_PanelType& r) {
    Json j = Json::object();
    // Described during the call, while the text is still the dictionary's.
    const char* name;
    std::memcpy(&name, reinterpret_cast<const char*>(&r) + offsetof(VAPI_PanelType, m_pPanelName),
                sizeof name);
    j["m_pPanelName"] = name != nullptr ? Json(name) : Json(nullptr);
    SDK_M(j, r, m_bPanelDither);
    SDK_M(j, r, m_ePanelLinkType);
    SDK_M(j, r, m_bPanelDualPort);
    SDK_M(j, r, m_bPanelSwapPort);
    SDK_M(j, r, m_bPanelSwapOdd_ML);
    SDK_M(j, r, m_bPanelSwapEven_ML);
    SDK_M(j, r, m_bPanelSwapOdd_RB);
    SDK_M(j, r, m_bPanelSwapEven_RB);
    SDK_M(j, r, m_bPanelSwapLVDS_POL);
    SDK_M(j, r, m_bPanelSwapLVDS_CH);
    SDK_M(j, r, m_bPanelPDP10BIT);
    SDK_M(j, r, m_bPanelLVDS_TI_MODE);
    SDK_M(j, r, m_ucPanelDCLKDelay);
    SDK_M(j, r, m_bPanelInvDCLK);
    SDK_M(j, r, m_bPanelInvDE);
    SDK_M(j, r, m_bPanelInvHSync);
    SDK_M(j, r, m_bPanelInvVSync);
    SDK_M(j, r, m_ucPanelDCKLCurrent);
    SDK_M(j, r, m_ucPanelDECurrent);
    SDK_M(j, r, m_ucPanelODDDataCurrent);
    SDK_M(j, r, m_ucPanelEvenDataCurrent);
    SDK_M(j, r, m_wPanelOnTiming1);
    SDK_M(j, r, m_wPanelOnTiming2);
    SDK_M(j, r, m_wPanelOffTiming1);
    SDK_M(j, r, m_wPanelOffTiming2);
    SDK_M(j, r, m_ucPanelHSyncWidth);
    SDK_M(j, r, m_ucPanelHSyncBackPorch);
    SDK_M(j, r, m_ucPanelVSyncWidth);
    SDK_M(j, r, m_ucPanelVBackPorch);
    SDK_M(j, r, m_wPanelHStart);
    SDK_M(j, r, m_wPanelVStart);
    SDK_M(j, r, m_wPanelWidth);
    SDK_M(j, r, m_wPanelHeight);
    SDK_M(j, r, m_wPanelMaxHTotal);
    SDK_M(j, r, m_wPanelHTotal);
    SDK_M(j, r, m_wPanelMinHTotal);
    SDK_M(j, r, m_wPanelMaxVTotal);
    SDK_M(j, r, m_wPanelVTotal);
    SDK_M(j, r, m_wPanelMinVTotal);
    SDK_M(j, r, m_dwPanelMaxDCLK);
    SDK_M(j, r, m_dwPanelDCLK);
    SDK_M(j, r, m_dwPanelMinDCLK);
    SDK_M(j, r, m_wSpreadSpectrumStep);
    SDK_M(j, r, m_wSpreadSpectrumSpan);
    SDK_M(j, r, m_ucDimmingCtl);
    SDK_M(j, r, m_ucMaxPWMVal);
    SDK_M(j, r, m_ucMinPWMVal);
    SDK_M(j, r, m_bPanelDeinterMode);
    SDK_M(j, r, m_ucPanelAspectRatio);
    SDK_M(j, r, m_u16LVDSTxSwapValue);
    SDK_M(j, r, m_ucTiBitMode);
    SDK_M(j, r, m_ucOutputFormatBitMode);
    SDK_M(j, r, m_bPanelSwapOdd_RG);
    SDK_M(j, r, m_bPanelSwapEven_RG);
    SDK_M(j, r, m_bPanelSwapOdd_GB);
    SDK_M(j, r, m_bPanelSwapEven_GB);
    SDK_M(j, r, m_bPanelDoubleClk);
    SDK_M(j, r, m_dwPanelMaxSET);
    SDK_M(j, r, m_dwPanelMinSET);
    SDK_M(j, r, m_ucOutTimingMode);
    SDK_M(j, r, bPanel3DFreerunFlag);
    SDK_M(j, r, bPanel2DFreerunFlag);
    SDK_M(j, r, bPanelReverseFlag);
    SDK_M(j, r, bSGPanelFlag);
    SDK_M(j, r, bXCOutput120hzSGPanelFlag);
    return j;
}

Json Describe(const PanelBacklightPWMInfo& r) {
    Json j = Json::object();
    SDK_M(j, r, u32PeriodPWM);
    SDK_M(j, r, u32DutyPWM);
    SDK_M(j, r, u16DivPWM);
    SDK_M(j, r, u16MaxPWMvalue);
    SDK_M(j, r, u16MinPWMvalue);
    SDK_M(j, r, m_u8BOARD_PWM_PORT);
    SDK_M(j, r, bPolPWM);
    SDK_M(j, r, bBakclightFreq2Vfreq);
    return j;
}

Json Describe(const GAMMA_TABLE_t& r) {
    Json j = Json::object();
    SDK_M(j, r, u8RedTable);
    SDK_M(j, r, u8GreenTable);
    SDK_M(j, r, u8BlueTable);
    return j;
}

Json Describe(const VAPI_XC_DLC_init& r) {
    Json j = Json::object();
    SDK_M(j, r, u32DLCVersionInfo);
    SDK_M(j, r, tLumaCurve);
    SDK_M(j, r, tLumaCurve2_a);
    SDK_M(j, r, tLumaCurve2_b);
    SDK_M(j, r, u8_L_L_U);
    SDK_M(j, r, u8_L_L_D);
    SDK_M(j, r, u8_L_H_U);
    SDK_M(j, r, u8_L_H_D);
    SDK_M(j, r, u8_S_L_U);
    SDK_M(j, r, u8_S_L_D);
    SDK_M(j, r, u8_S_H_U);
    SDK_M(j, r, u8_S_H_D);
    SDK_M(j, r, ucCGCCGain_offset);
    SDK_M(j, r, ucCGCChroma_GainLimitH);
    SDK_M(j, r, ucCGCChroma_GainLimitL);
    SDK_M(j, r, ucCGCYCslope);
    SDK_M(j, r, ucCGCYth);
    SDK_M(j, r, ucDlcPureImageMode);
    SDK_M(j, r, ucDlcLevelLimit);
    SDK_M(j, r, ucDlcAvgDelta);
    SDK_M(j, r, ucDlcAvgDeltaStill);
    SDK_M(j, r, ucDlcFastAlphaBlending);
    SDK_M(j, r, ucDlcYAvgThresholdH);
    SDK_M(j, r, ucDlcYAvgThresholdL);
    SDK_M(j, r, ucDlcBLEPoint);
    SDK_M(j, r, ucDlcWLEPoint);
    j["bCGCCGainCtrl"] = static_cast<int>(r.bCGCCGainCtrl);
    j["bEnableBLE"] = static_cast<int>(r.bEnableBLE);
    j["bEnableWLE"] = static_cast<int>(r.bEnableWLE);
    SDK_M(j, r, ucDlcYAvgThresholdM);
    SDK_M(j, r, ucDlcCurveMode);
    SDK_M(j, r, ucDlcCurveModeMixAlpha);
    SDK_M(j, r, ucDlcAlgorithmMode);
    SDK_M(j, r, tDlcHistogramLimitCurve);
    SDK_M(j, r, ucDlcSepPointH);
    SDK_M(j, r, ucDlcSepPointL);
    SDK_M(j, r, uwDlcBleStartPointTH);
    SDK_M(j, r, uwDlcBleEndPointTH);
    SDK_M(j, r, ucDlcCurveDiff_L_TH);
    SDK_M(j, r, ucDlcCurveDiff_H_TH);
    SDK_M(j, r, uwDlcBLESlopPoint_1);
    SDK_M(j, r, uwDlcBLESlopPoint_2);
    SDK_M(j, r, uwDlcBLESlopPoint_3);
    SDK_M(j, r, uwDlcBLESlopPoint_4);
    SDK_M(j, r, uwDlcBLESlopPoint_5);
    SDK_M(j, r, uwDlcDark_BLE_Slop_Min);
    SDK_M(j, r, ucDlcCurveDiffCoringTH);
    SDK_M(j, r, ucDlcAlphaBlendingMin);
    SDK_M(j, r, ucDlcAlphaBlendingMax);
    SDK_M(j, r, ucDlcFlicker_alpha);
    SDK_M(j, r, ucDlcYAVG_L_TH);
    SDK_M(j, r, ucDlcYAVG_H_TH);
    SDK_M(j, r, ucDlcDiffBase_L);
    SDK_M(j, r, ucDlcDiffBase_M);
    SDK_M(j, r, ucDlcDiffBase_H);
    return j;
}

Json Describe(const VAPI_COLOR_MATRIX& r) {
    Json j = Json::object();
    SDK_M(j, r, tSDTVYuv2rgb);
    SDK_M(j, r, tHDTVYuv2rgb);
    SDK_M(j, r, tDefaultColorCorrectionMatrix);
    SDK_M(j, r, tHDTVColorCorrectionMatrix);
    SDK_M(j, r, tSDTVColorCorrectionMatrix);
    SDK_M(j, r, tATVColorCorrectionMatrix);
    SDK_M(j, r, tSDYPbPrColorCorrectionMatrix);
    SDK_M(j, r, tHDYPbPrColorCorrectionMatrix);
    SDK_M(j, r, tHDHdmiColorCorrectionMatrix);
    SDK_M(j, r, tSDHdmiColorCorrectionMatrix);
    SDK_M(j, r, tAVColorCorrectionMatrix);
    SDK_M(j, r, tSVColorCorrectionMatrix);
    SDK_M(j, r, tVgaColorCorrectionMatrix);
    return j;
}

Json Describe(const VAPI_AUTO_NR_INIT_PARAM& r) {
    Json j = Json::object();
    SDK_M(j, r, LOW2MID_THR);
    SDK_M(j, r, MID2LOW_THR);
    SDK_M(j, r, MID2HIGH_THR);
    SDK_M(j, r, HIGH2MID_THR);
    SDK_M(j, r, DEBUG_LEVEL);
    return j;
}

Json Describe(const OD_TABLE_t& r) {
    Json j = Json::object();
    SDK_M(j, r, u8Channel1);
    SDK_M(j, r, u8Channel2);
    SDK_M(j, r, u8Channel3);
    return j;
}
