// The start-up configuration sequence. The order of the steps is binding:
// later steps read what earlier ones set. Results of the steps are ignored.
#include <cstdlib>

#include "IniAccess.h"
#include "SystemInfo.h"
#include "sdk/vapi_pql_customer.h"
#include "sdk/vapi_syscfg_fetch.h"

VAPI_BOOL SystemInfo::SetSystemInfo() {
    LoadIniFile();
    {
        // The steps ask the set's files hundreds of keys and change none of
        // them: each file is indexed once for all of its lookups.
        const ini::ScopedIndex sys(m_pSysIni), model(m_pModelIni), panel(m_pPanelIni),
            board(m_pBoardIni);
        CheckVersionAndSetDefaultValue(E_INI_TYPE_SYSTEM);
        PreLoadSystemIni();
        SetPQAutoNRParam();
        vapi_pql_customer::GetInstance(0);
        vapi_pql_customer::GetInstance(1);
        SetPanelInfo();
        if (SysIniBlock.bGammaBinFlags)
            LoadGammaBinInfo();
        else
            SetGammaTableCfg(SysIniBlock.gammaTableNo);
        if (SysIniBlock.bOdBinFlags) LoadOverDriverBinInfo();
        if (SysIniBlock.bTconBinFlags) LoadTconBinInfo();
        SetDLCInfo();
        SetColorMatrix();
        SetTVParam();
        // Without a tuner mode file the table gets its default row.
        m_pTunerModeIni = ini::Load(ini::GetString(m_pModelIni, "Pip:TunerTableName", nullptr));
        ReadTunerModeTable();
        SetIR();
        SetIRPowerupKeys();
        SetInputMux();
        SetATVExtDemodInfo();
        SetScartInfo();
        SetVideoInfoCfg();
        SetWDTCfg();
        SetAudioInputMuxCfg();
        SetHDMIEDIDInfoSet();
        SetVGAEDIDInfo();
        SetHDMITxAnalogInfo();
        SetDemuxInfo();
        SetKEYPADCfg();
        SetPQCustomerMainBinFilePath();
        SetSAWType();
        SetSARChannel();
        SetDemodConfig();
        SetPanelModPvddInfo();
        SetTunerSelect();
        SetTunerPWMInfo();
        SetAudioAmpSelect();
        SetVolumeCurve();
        SetPictureModeUseFacCurveFlag();
        SetPictureModeCurve();
        SetPcModeTimingTable();
        SetMirrorFlag();
        Set3DOverScanEnable();
        SetHbbtvDelayInitFlag();
        SetVolumeCompensation();
        SetStorageHDCPCfg();
        SetAVSyncDelay();
        SetUseCustomerScreenMuteColorFlag();
        SetUseCustomerScreenMuteColor();
        SetModeDectectCount();
        SetAMPInfo();
        vapi_syscfg_fetch::SetCISlotCount(1);
    }
    std::free(SysIniBlock.m_pPanelName);
    SysIniBlock.m_pPanelName = nullptr;
    std::free(SysIniBlock.pHDCPFileName);
    SysIniBlock.pHDCPFileName = nullptr;
    FreeIniFile();
    return 1;
}
