// libsysteminfo: the configuration service of the set.
//
// One process-wide object, SystemInfo::GetInstance(), created on one thread
// before others use it (its constructor tells the SDK the compile flags). The
// host then calls PreSetSystemInfo() and SetSystemInfo() once; the queries,
// module parameters and maintenance operations need what SetSystemInfo()
// loaded and follow at any time after it (examples/startup shows the order).
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BoardTables.h"
#include "ModuleParameter.h"
#include "PQUpdateFile.h"
#include "SysIniBlock.h"
#include "SystemInfoExport.h"
#include "SystemInfoFatal.h"
#include "sdk/PictureTypes.h"
#include "sdk/VapiTypes.h"
#include "sdk/VideoTypes.h"

typedef struct _dictionary_ dictionary;

// Reads a brace list of byte values, e.g. {0x10, 5, 255}, into out.
SYSTEMINFO_API VAPI_BOOL iniparser_getU8array(dictionary* dict, const char* key, U16 size, U8* out);

class SYSTEMINFO_API SystemInfo {
public:
    // ---- lifecycle, small getters, empty steps ----
    static SystemInfo* GetInstance();
    SystemInfo();
    ~SystemInfo();
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    VAPI_BOOL Init();
    VAPI_BOOL Finalize();

    U16 GetSwingLevel();
    U8 GetTunersCount() const;
    U8 GetTunerSelect();
    U8 GetSAWType();
    U8 GetSARChannel();
    U8 GetstVideoWinInfo_SCART_RGB_ResNum();
    ST_VAPI_VIDEO_WINDOW_INFO** GetstVideoWinInfo_SCART_RGB();
    U8 GetPQEnableDefault();
    char* GetPQPathName();
    char* GetBoardName();
    char* GetSoftWareVer();
    char* GetPanelName();
    U16 GetCurrentGammaTableNo();
    U16 GetTotalGammaTableNo();

    VAPI_BOOL SetHDMITxAnalogInfo();
    VAPI_BOOL SetAVSyncDelay();
    VAPI_BOOL SetUseCustomerScreenMuteColor();
    VAPI_BOOL LoadTconBinInfo();
    VAPI_BOOL SetTunerPWMInfo();

    // ---- INI file set ----
    void LoadIniFile();
    VAPI_BOOL GetModelName(dictionary* sysIni, char* out, U16 capacity);
    void FreeIniFile();

    // ---- kernel command line ----
    char* FindOutFacATSettingStringInCmdLine(const char* name, char* cmdline);
    int GetFieldContent(const char* text, const char* field, char* out);
    int GetFactoryTestField_P();
    bool IsQELFacBoot();

    // ---- typed INI access ----
    VAPI_U16 IniGetBool(const char* key);
    VAPI_U16 IniGetInt(const char* key);
    VAPI_BOOL IniGetStr(const char* key, VAPI_U16 capacity, char* out);
    VAPI_BOOL IniSetStr(char* path, char* key, char* value);
    void ParserStringToArray(const char* text, std::vector<std::string*>& out);

    // ---- system record ----
    VAPI_BOOL PreLoadSystemIni();
    void CheckVersionAndSetDefaultValue(IniType type);
    void FillNewStructDefaultValue(IniType type, int version);
    void SetSystemIniDefaultValue(int version);
    void SetPanelIniDefaultValue(int version);
    void SetDCLIniDefaultValue(int version);

    // ---- configuration sequence ----
    VAPI_BOOL SetSystemInfo();
    VAPI_BOOL PreSetSystemInfo();
    VAPI_BOOL SetI2CCfg();
    VAPI_BOOL SetGPIOCfg();
    VAPI_BOOL SetWDTCfg();

    // ---- picture: panel, gamma, DLC, colour matrix, PQ settings, overdrive ----
    VAPI_BOOL SetPanelInfo();
    VAPI_BOOL SetGammaTableCfg(int gammaTableNo);
    VAPI_BOOL ParserGammaTable(GAMMA_TABLE_t* table, const char* text, unsigned char channel);
    VAPI_BOOL LoadGammaBinInfo();
    VAPI_BOOL SetDLCInfo();
    VAPI_BOOL ParserDCLCurve(VAPI_XC_DLC_init* record, const char* text,
                             E_VAPI_DLC_PURE_INIT_CURVE kind);
    VAPI_BOOL SetColorMatrix();
    VAPI_BOOL ParserColorCorrectionMatrix(short* array, const char* text, unsigned char limit);
    VAPI_BOOL SetPQAutoNRParam();
    VAPI_BOOL SetPQCustomerMainBinFilePath();
    VAPI_BOOL SetOverDriverBinFlag();
    VAPI_BOOL SetUseCustomerScreenMuteColorFlag();
    VAPI_BOOL LoadOverDriverBinInfo();

    // ---- integrity: checksum trailer, start-up check, edits, USB update ----
    // Checksum trailer "#@CRC=0x" + 4 hex digits at the end of an INI file.
    VAPI_BOOL CheckPattern(const U8* buffer, unsigned long length);
    U16 CalculateSimpleCS(const U8* data, long length);
    VAPI_BOOL iniparser_CheckCS(const char* path);
    VAPI_BOOL iniparser_UpdateCS(const char* path);
    // Start-up check of the file set against its backups under /CustomerBackup.
    VAPI_BOOL CheckIniCS();
    VAPI_BOOL CustomerBackupPathFilename(const char* path, char* out, int size, int kind);
    VAPI_BOOL UpdateCSandBackupIni(const char* path, U8 kind);
    VAPI_BOOL CheckIniCustomerSectionExist();
    // Single-value edits of the files on disk; they take effect at the next load.
    VAPI_BOOL IniUpdatePanelini(const char* key, const char* value);
    VAPI_BOOL IniUpdateCustomerini(const char* key, const char* value);
    VAPI_BOOL IniUpdatePanelName(const char* panelIniPath);
    VAPI_BOOL IniUpdateModelName(const char* modelIniPath);
    // Picture-quality files from a USB stick.
    VAPI_BOOL UpdatePQParameterViaUsbKey();
    void UpdatePQiniFiles();
    // out holds at least PQ_UPDATE_FILE_PATH_MAX bytes.
    VAPI_BOOL GetUpdatePQFilePath(char* out, EN_PQ_UPDATE_FILE which);

    // ---- module parameters and IR getters ----
    // Any thread, once the model INI is loaded (SetSystemInfo(), or
    // LoadIniFile()): the first call loads the two module files it names.
    // Before that the first call finds no module:m_pModuleDefaultName and ends
    // with the fatal configuration error at LoadModuleIniFile() 7182. Keys are
    // "section:key"; a string value is cut to length - 1 characters and ends
    // with a zero. E_MODULE_PARAMETER_LOADING: another thread is loading the
    // files; nothing was looked up, ask again.
    void LoadModuleIniFile();  // caller holds m_moduleParameter_mutex
    EN_MODULE_PARAMETER_STATUS GetModuleParameter_string(const char* key, char* buffer, U16 length);
    EN_MODULE_PARAMETER_STATUS GetModuleParameter_int(const char* key, int* value, int defaultValue);
    EN_MODULE_PARAMETER_STATUS GetModuleParameter_bool(const char* key, int* value, int defaultValue);
    EN_MODULE_PARAMETER_STATUS GetModuleParameter_U8array(const char* key, U8* buffer, U16 count);
    // Remote-control codes from the model INI's IR_HEADER_CODE section, low 8
    // bits (255 when absent, also before the model INI is loaded). IR1 is the
    // factory remote, IR2 the user's.
    U8 GetFacIrHeadCode0();
    U8 GetFacIrHeadCode1();
    U8 GetFacIrPowerkey();
    U8 GetFacIrPanel1key();
    U8 GetFacIrPanel2key();
    U8 GetFacIrPanel3key();
    U8 GetUserIrHeadCode0();
    U8 GetUserIrHeadCode1();
    U8 GetUserIrPowerkey();

    // ---- board I: tuner modes and routes, EDID, keypad, IR ----
    VAPI_BOOL ReadTunerModeTable();
    std::vector<std::vector<std::string>> GetTunerModeTable() const;
    EN_DTV_TYPE GetDTVRouteEnumByString(std::string name) const;
    EN_DTV_TYPE GetDTVRouteEnumByRouteIndex(U8 routeIndex) const;
    // True when the wanted standards cannot each get a tuner of their own.
    bool IsDTVRouteConflict(std::vector<EN_DTV_TYPE> wanted) const;
    VAPI_BOOL LoadHDMIEDIDInfo(HDMI_EDID_Info_t* info, void* dict, int index);
    VAPI_BOOL LoadVGAEDIDInfo(VGA_EDID_Info_t* info, void* dict);
    VAPI_BOOL SetHDMIEDIDInfoSet();
    VAPI_BOOL SetVGAEDIDInfo();
    VAPI_BOOL SetKEYPADCfg();
    VAPI_BOOL qelLoadKEYPADInfo(SAR_KpdRegCfg_t* channels, int keypad);
    // Tokenizes text in place: pass a copy, never a dictionary's own text.
    bool qelParseHexSetToArray(char* text, int count, unsigned char* out);
    VAPI_BOOL SetIR();
    VAPI_BOOL SetIRPowerupKeys();

    // ---- board II: PC modes, curves, audio/video tables, tuner front end ----
    VAPI_BOOL SetPcModeTimingTable();
    VAPI_BOOL SetModeDectectCount();
    VAPI_BOOL SetPictureModeCurve();
    VAPI_BOOL SetPictureModeUseFacCurveFlag();
    VAPI_BOOL SetVolumeCurve();
    VAPI_BOOL SetVolumeCompensation();
    VAPI_BOOL SetTVParam();
    VAPI_BOOL SetInputMux();
    VAPI_BOOL SetScartInfo();
    VAPI_BOOL SetVideoInfoCfg();
    // Copies the SCART RGB window blocks into m_pstVideoWinInfo_SCART_RGB;
    // a second call keeps the copies of the first.
    VAPI_BOOL SetstVideoWinInfo_SCART_RGB();
    VAPI_BOOL SetAudioInputMuxCfg();
    VAPI_BOOL SetDemuxInfo();
    VAPI_BOOL SetAudioAmpSelect();
    VAPI_BOOL SetMirrorFlag();
    VAPI_BOOL Set3DOverScanEnable();
    VAPI_BOOL SetHbbtvDelayInitFlag();
    VAPI_BOOL SetStorageHDCPCfg();
    VAPI_BOOL SetAMPInfo();
    // Not part of SetSystemInfo: for hosts that need the default zoom margins.
    VAPI_BOOL SetVideoZoomInfo();
    VAPI_BOOL SetSAWType();
    VAPI_BOOL SetSARChannel();
    VAPI_BOOL SetDemodConfig();
    VAPI_BOOL SetPanelModPvddInfo();
    VAPI_BOOL SetTunerSelect();
    VAPI_BOOL SetATVExtDemodInfo();
    // Fills all but the first member of info from the model INI's "Tunner" section.
    VAPI_BOOL LoadTunerPWMInfo(TunerPWMInfo* info);

    // Fields are public: the host tool and the tests inspect them.
    U16 m_u16SwingLevel = 0;
    dictionary* m_pSysIni = nullptr;
    dictionary* m_pModelIni = nullptr;
    dictionary* m_pPanelIni = nullptr;
    dictionary* m_pBoardIni = nullptr;
    dictionary* m_pDlcIni = nullptr;
    dictionary* m_pColorMatrixIni = nullptr;
    dictionary* m_pPcModeIni = nullptr;
    dictionary* m_pModuleDefaultIni = nullptr;  // guarded by m_moduleParameter_mutex
    dictionary* m_pModuleIni = nullptr;         // guarded by m_moduleParameter_mutex
    dictionary* m_pTunerModeIni = nullptr;
    U16 m_u16ProjectId = 0xFFFF;
    const char* m_pModelIniName = nullptr;  // points into m_pSysIni
    ST_VAPI_VIDEO_WINDOW_INFO** m_pstVideoWinInfo_SCART_RGB = nullptr;  // 7 owned blocks
    // Read before the module mutex is taken, so it is atomic.
    std::atomic<U8> m_bModuleLoading{0};
    std::vector<std::vector<std::string>> m_TunerModeTable;

    static SystemInfo* m_pInstance;
    static pthread_mutex_t m_moduleParameter_mutex;
};
