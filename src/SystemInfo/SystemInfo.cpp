// The service object: creation, destruction and the small getters.
#include "SystemInfo.h"

#include <iniparser/iniparser.h>

#include <new>

#include "Fatal.h"
#include "sdk/vapi_system.h"

// Null until GetInstance builds the object. The destructor sets it back to null, so a later
// GetInstance builds a new one.
SystemInfo* SystemInfo::m_pInstance = nullptr;
pthread_mutex_t SystemInfo::m_moduleParameter_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {
// Announced in this order; the SDK must accept each one.
const int kCompileFlags[] = {5, 6, 7, 15, 16, 17, 18, 21, 23, 25, 31, 28, 32, 29};
}  // namespace

SystemInfo* SystemInfo::GetInstance() {
    if (m_pInstance == nullptr) {
        m_pInstance = new (std::nothrow) SystemInfo();
        // The nothrow form of new gives null instead of throwing, which lets a failed allocation
        // end in FatalError like the other start-up failures.
        if (m_pInstance == nullptr)
            systeminfo::FatalError("static SystemInfo* SystemInfo::GetInstance()", 528);
    }
    return m_pInstance;
}

SystemInfo::SystemInfo() {
    for (int flag : kCompileFlags) {
        if (vapi_system::SetCompileFlag(flag) != 1)
            systeminfo::FatalError("SystemInfo::SystemInfo()", 377);
    }
    m_pstVideoWinInfo_SCART_RGB = nullptr;
}

SystemInfo::~SystemInfo() {
    // A sequence that ended early (a fatal end the host survived) leaves the
    // file set loaded.
    FreeIniFile();
    // These are freed after FreeIniFile and only if still set. Each pointer is cleared so that
    // nothing can free it twice.
    for (dictionary** d : {&m_pModuleDefaultIni, &m_pModuleIni, &m_pModelIni}) {
        if (*d != nullptr) {
            iniparser_freedict(*d);
            *d = nullptr;
        }
    }
    m_pInstance = nullptr;
    if (m_pstVideoWinInfo_SCART_RGB != nullptr) {
        // The row count must agree with GetstVideoWinInfo_SCART_RGB_ResNum. The rows go before the
        // array that holds their pointers.
        for (int i = 0; i < 7; ++i) {
            delete[] m_pstVideoWinInfo_SCART_RGB[i];
            m_pstVideoWinInfo_SCART_RGB[i] = nullptr;
        }
        delete[] m_pstVideoWinInfo_SCART_RGB;
        m_pstVideoWinInfo_SCART_RGB = nullptr;
    }
}

VAPI_BOOL SystemInfo::Init() { return 1; }
VAPI_BOOL SystemInfo::Finalize() { return 1; }

U16 SystemInfo::GetSwingLevel() { return m_u16SwingLevel; }
U8 SystemInfo::GetTunersCount() const { return static_cast<U8>(m_TunerModeTable.size()); }
// 255 is the record's initial value and also what a missing Tuner:TunerSelectNo leaves, its
// default -1 being cut to a byte. Both are reported as tuner 0.
U8 SystemInfo::GetTunerSelect() {
    return SysIniBlock.TunerSelectNo == 255 ? 0 : SysIniBlock.TunerSelectNo;
}
// A fixed answer that does not follow SysIniBlock.TunerSawType, although that member is filled
// from the model INI.
U8 SystemInfo::GetSAWType() { return 2; }
U8 SystemInfo::GetSARChannel() { return 255; }
U8 SystemInfo::GetstVideoWinInfo_SCART_RGB_ResNum() { return 7; }
ST_VAPI_VIDEO_WINDOW_INFO** SystemInfo::GetstVideoWinInfo_SCART_RGB() {
    return m_pstVideoWinInfo_SCART_RGB;
}
U8 SystemInfo::GetPQEnableDefault() { return SysIniBlock.bPQUseDefaultValue; }
// This and the next three getters hand out the record's own buffers: callers must not free them,
// and the next PreLoadSystemIni rewrites them.
char* SystemInfo::GetPQPathName() { return SysIniBlock.PQBinPathName; }
char* SystemInfo::GetBoardName() { return SysIniBlock.BoardName; }
char* SystemInfo::GetSoftWareVer() { return SysIniBlock.SoftWareVer; }
char* SystemInfo::GetPanelName() { return SysIniBlock.PanelName; }
// The record holds a signed 32-bit number, so a table number of -1, the default for a missing key,
// comes out as 65535.
U16 SystemInfo::GetCurrentGammaTableNo() { return static_cast<U16>(SysIniBlock.gammaTableNo); }
U16 SystemInfo::GetTotalGammaTableNo() { return static_cast<U16>(SysIniBlock.totalGammaTableNo); }

// Steps this board does not need.
VAPI_BOOL SystemInfo::SetHDMITxAnalogInfo() { return 1; }
VAPI_BOOL SystemInfo::SetAVSyncDelay() { return 1; }
VAPI_BOOL SystemInfo::SetUseCustomerScreenMuteColor() { return 1; }
VAPI_BOOL SystemInfo::LoadTconBinInfo() { return 1; }
// Returns 0 where its neighbours return 1; SetSystemInfo ignores the result, so the sequence goes
// on.
VAPI_BOOL SystemInfo::SetTunerPWMInfo() { return 0; }
