#pragma once

#include "sdk/BoardTableTypes.h"
#include "sdk/BoardIoTypes.h"
#include "sdk/PictureTypes.h"
#include "sdk/SysCfgTypes.h"
#include "sdk/VapiTypes.h"

// Configuration store of the SDK. Records and tables passed by pointer are
// copied during the call, so callers may release them right after.
class vapi_syscfg_fetch {
public:
    // --- core: buses, GPIO, watchdog, EEPROM, CI slots ---
    static int SetI2CCfg(const I2CDeviceInfo_s* devices, const HWI2CBus_s* hwBuses,
                         const SWI2CBus_s* swBuses, unsigned char deviceCount,
                         unsigned char hwBusCount, unsigned char swBusCount);
    static int SetGPIOCfg(const GPIOInfo_s* table, unsigned char count);
    static int SetWDTCfg(const WDTInfo_t* info);
    static int Set_Eeprom_Type(unsigned char type);
    static int SetCISlotCount(unsigned char count);

    // --- picture: panel, gamma, PQ settings, overdrive ---
    static int SetPanelLinkExtType(unsigned short type);
    static int SetPanelInfoCfg(VAPI_PanelType* panel, int count, unsigned short lvdsConnectType,
                               PanelBacklightPWMInfo* backlight);
    static int SetCustomerPQCfg(char* path, VAPI_PQ_WIN window);
    static int SetFBLModeThreshold(unsigned long threshold);
    // tables: count pointers to separate tables; current: the table in use.
    static int SetGammaTableCfg(GAMMA_TABLE_t** tables, unsigned char count, unsigned char current);
    static int SetPQAutoNRParam(const VAPI_AUTO_NR_INIT_PARAM* param);
    static int SetOverDriverBinFlag(bool enabled);
    static int SetUseCustomerScreenMuteColorFlag(unsigned char enabled);
    // block: address of a pointer to count contiguous tables.
    static int Set2DOverDriverTableCfg(OD_TABLE_t** block, unsigned char count, unsigned char mode);
    static int Set2DSecondOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                             unsigned char mode);
    static int Set3DOverDriverTableCfg(OD_TABLE_t** block, unsigned char count, unsigned char mode);
    static int Set3DSecondOverDriverTableCfg(OD_TABLE_t** block, unsigned char count,
                                             unsigned char mode);

    // --- board: tuner routes, EDID, keypad, IR ---
    // Mask bit (DTV_MASK_*) of the standard configured for a route.
    static unsigned char GetRouteTVMode(unsigned char routeIndex);
    // 1 when the standard of this mask bit is supported.
    static int IsSupportTheDTVSystemType(unsigned char mask);
    static int SetHDMIEDIDInfoSet(const HDMI_EDID_Info_t* infos, unsigned char count);
    static int SetVGAEDIDInfo(const VGA_EDID_Info_t* info);
    // The table is kept by address: it must outlive the call.
    static int SetKeypadChInfo(const SAR_KpdRegCfg_t* channels, unsigned char count);
    static int SetIR(PM_IrRegCfg_t* regCfg, unsigned long clockHz);
    static int SetIRPowerupKeys(unsigned char option);

    // --- board: PC modes, curves, audio/video tables, tuner front end ---
    static int SetPcModeTimingTableCfgBlock(const PcModeTimingTable_t* table, unsigned char count);
    static int SetPcDetectModeCount(const stSignalDetectCount* count);
    static int SetHDMIDetectModeCount(const stSignalDetectCount* count);
    static int SetCompDetectModeCount(const stSignalDetectCount* count);
    static int SetPictureModeCurvesCfgBlock(const PictureModeCurve_t* curves);
    static int SetPictureModeUseFacCurveFlag(unsigned char enabled);
    static int SetVolumeCurveCfgBlock(const VolumeCurve_t* curve);
    static int SetVolumeCompensationFlag(unsigned char enabled);
    // Static tables below may be kept by pointer: they live as long as the library.
    static int SetTVParam(const _S_TV_TYPE_INFO* info);
    static int SetInputMux(const _VAPI_VIDEO_INPUTSRCTABLE* table, unsigned char count);
    static int SetScartInfo(const ScartInfo_t* info);
    // table holds count blocks of 64 entries, one block per resolution.
    static int SetVideoInfoCfg(VideoInfo_s kind, unsigned char count,
                               const ST_VAPI_VIDEO_WINDOW_INFO* table, unsigned char enabled,
                               unsigned char dotByDot);
    static int SetVDCaptureWinMode(EN_VD_CAPTURE_WINDOW_MODE mode);
    static int SetAudioInputMuxCfg(unsigned char inputCount, unsigned char secondMuxCount,
                                   unsigned char outputCount, const AudioMux_t* inputs,
                                   const AudioMux_t* secondMux, const AudioOutputType_t* outputs,
                                   const AudioDefualtInit_t* defaults);
    static int SetDemuxInfo(const DMXConf_t* conf);
    static int SetAudioAmpSelect(unsigned char amp);
    static int SetVideoMirrorCfg(unsigned char mirror, unsigned char type);
    static int Set3DOverScanCfg(unsigned char enabled);
    static int SetHbbtvDelayInitFlag(unsigned char enabled);
    static int SetHDCPKeyFileName(const char* fileName);
    static int SetAMPBinPath(char* path);
    static int SetVideoZoomInfo(VAPI_INPUT_SOURCE_TYPE source, ST_VAPI_VIDEO_ZOOM_INFO* info);
    static int SetSAWType(SawArchitecture type);
    static int SetSARChannel(SarChannel channel);
    static int SetDemodConfig(unsigned char demod, unsigned char* dspRegInit,
                              unsigned char* initExt);
    static int SetPanelModPvddInfo(unsigned char first, unsigned char second);
    static int SetTunerSelect(unsigned char tuner);
    static int SetATVExtDemodInfo(ATVExtDemodInfo_t* info);
};
