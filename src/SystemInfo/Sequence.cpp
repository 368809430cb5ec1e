// The start-up configuration sequence. The order of the steps is binding:
// later steps read what earlier ones set. Results of the steps are ignored.
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

VAPI_BOOL SystemInfo::SetSystemInfo() {
    // @step 1 LoadIniFile();
    // @step 2 CheckVersionAndSetDefaultValue(E_INI_TYPE_SYSTEM);
    // @step 3 PreLoadSystemIni();
    // @step 4 SetPQAutoNRParam();
    // @step 5 vapi_pql_customer::GetInstance(0); vapi_pql_customer::GetInstance(1);
    // @step 6 SetPanelInfo();
    // @step 7 if (SysIniBlock.bGammaBinFlags) LoadGammaBinInfo(); else SetGammaTableCfg(SysIniBlock.gammaTableNo);
    // @step 8 if (SysIniBlock.bOdBinFlags) LoadOverDriverBinInfo();
    if (SysIniBlock.bTconBinFlags) LoadTconBinInfo();
    // @step 10 SetDLCInfo(); SetColorMatrix(); SetTVParam();
    // @step 11 load Pip:TunerTableName into m_pTunerModeIni; ReadTunerModeTable();
    // @step 12 SetIR(); SetIRPowerupKeys();
    // @step 13 SetInputMux(); SetATVExtDemodInfo(); SetScartInfo(); SetVideoInfoCfg();
    SetWDTCfg();
    // @step 15 SetAudioInputMuxCfg();
    // @step 16 SetHDMIEDIDInfoSet(); SetVGAEDIDInfo();
    SetHDMITxAnalogInfo();
    // @step 18 SetDemuxInfo(); SetKEYPADCfg(); SetPQCustomerMainBinFilePath();
    // @step 19 SetSAWType(); SetSARChannel(); SetDemodConfig(); SetPanelModPvddInfo(); SetTunerSelect();
    SetTunerPWMInfo();
    // @step 20 SetAudioAmpSelect();
    // @step 21 SetVolumeCurve(); SetPictureModeUseFacCurveFlag(); SetPictureModeCurve();
    // @step 22 SetPcModeTimingTable();
    // @step 23 SetMirrorFlag(); Set3DOverScanEnable(); SetHbbtvDelayInitFlag(); SetVolumeCompensation(); SetStorageHDCPCfg();
    SetAVSyncDelay();
    // @step 24 SetUseCustomerScreenMuteColorFlag();
    SetUseCustomerScreenMuteColor();
    // @step 25 SetModeDectectCount(); SetAMPInfo();
    vapi_syscfg_fetch::SetCISlotCount(1);
    // @step 27 release SysIniBlock.m_pPanelName and SysIniBlock.pHDCPFileName, set both to null
    // @step 28 FreeIniFile();
    return 1;
}
