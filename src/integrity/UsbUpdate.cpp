// Picture-quality files taken over from a USB stick.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "PlatformUtil.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"

namespace {

constexpr const char kMountPoint[] = "/Customer/UpdatePQSetting";
constexpr const char kDevice[] = "/dev/sda1";
constexpr const char kMountLog[] = "/Customer/UpdatePQSetting/updatePQ.log";
constexpr const char kStickDlc[] = "/Customer/UpdatePQSetting/DLC.ini";
constexpr const char kStickColorMatrix[] = "/Customer/UpdatePQSetting/ColorMatrix.ini";
constexpr const char kStickGamma[] = "/Customer/UpdatePQSetting/gamma0.ini";
constexpr const char kGammaBin[] = "gamma_FullHD.bin";
constexpr const char kGammaFolder[] = "/config/gamma/";
constexpr const char kColorBinFolder[] = "/config/CUSTOMER_PQ_BIN/";
constexpr const char kConfig[] = "/config";

const char* const kPQBins[] = {"Bandwidth_RegTable.bin", "Main.bin", "Main_Text.bin", "Main_Ex.bin",
                               "Main_Ex_Text.bin",       "Sub.bin",  "Sub_Text.bin",  "Sub_Ex.bin",
                               "Sub_Ex_Text.bin"};
const char* const kColorBins[] = {"Main_Color.bin", "Main_Color_Text.bin", "Sub_Color.bin",
                                  "Sub_Color_Text.bin"};
const char* const kGammaKeys[] = {"gamma_table_0:parameter_r", "gamma_table_0:parameter_g",
                                  "gamma_table_0:parameter_b"};

// Fatal lines of one operation: sys.ini, model name, model INI, then the
// keys it needs.
struct Lines {
    const char* signature;
    int sysIni, modelName, modelIni, dlc, colorMatrix, pqFolder;
};
const Lines kUsbLines = {
    "VAPI_BOOL SystemInfo::UpdatePQParameterViaUsbKey()", 4470, 4476, 4479, 4485, 4488, 4491};
const Lines kIniLines = {"void SystemInfo::UpdatePQiniFiles()", 4620, 4626, 4629, 4634, 4637, 0};
const Lines kPathLines = {"VAPI_BOOL SystemInfo::GetUpdatePQFilePath(char*, EN_PQ_UPDATE_FILE)",
                          4680,
                          4686,
                          4689,
                          0,
                          0,
                          4694};

using integrity::CopyFile;
using integrity::RunCommand;
using integrity::ShellQuote;

// Loads sys.ini and the model INI where they are not loaded; the matching
// Release frees both, as these operations leave them unloaded.
void LoadPair(SystemInfo& si, const Lines& lines) {
    if (si.m_pSysIni == nullptr) {
        si.m_pSysIni = ini::Load("/config/sys.ini");
        if (si.m_pSysIni == nullptr) systeminfo::FatalError(lines.signature, lines.sysIni);
    }
    if (si.m_pModelIni == nullptr) {
        char name[64] = {};
        if (!si.GetModelName(si.m_pSysIni, name, sizeof name))
            systeminfo::FatalError(lines.signature, lines.modelName);
        si.m_pModelIni = ini::Load(name);
        if (si.m_pModelIni == nullptr) systeminfo::FatalError(lines.signature, lines.modelIni);
    }
}

void ReleasePair(SystemInfo& si) {
    if (si.m_pSysIni != nullptr) iniparser_freedict(si.m_pSysIni);
    if (si.m_pModelIni != nullptr) iniparser_freedict(si.m_pModelIni);
    si.m_pSysIni = nullptr;
    si.m_pModelIni = nullptr;
    si.m_pModelIniName = nullptr;  // pointed into sys.ini
}

std::string Required(const SystemInfo& si, const char* key, const Lines& lines, int line) {
    const char* value = ini::GetString(si.m_pModelIni, key, nullptr);
    if (value == nullptr) systeminfo::FatalError(lines.signature, line);
    return value;
}

// <from>/<name> copied onto <to>/<name> for each name, board folders.
template <size_t N>
void CopyInto(const char* fromFolder, const std::string& toFolder, const char* const (&names)[N]) {
    for (const char* name : names)
        CopyFile(files::BoardPath(fromFolder) + "/" + name,
                 files::BoardPath(toFolder.c_str()) + "/" + name);
}

// The stick's gamma table into the panel INI, one channel at a time.
void TakeOverGamma(SystemInfo& si) {
    dictionary* gamma = ini::Load(kStickGamma);
    if (gamma == nullptr) return;
    for (const char* key : kGammaKeys)
        si.IniUpdatePanelini(key, ini::GetString(gamma, key, nullptr));
    iniparser_freedict(gamma);
}

// Whether a line of the mount log names the stick on its mount point.
bool StickMounted(std::FILE* log) {
    const std::string text = files::BoardPath(kDevice) + " on " + files::BoardPath(kMountPoint);
    char* line = nullptr;
    size_t capacity = 0;
    bool mounted = false;
    while (!mounted && getline(&line, &capacity, log) > 0)
        mounted = std::strstr(line, text.c_str()) != nullptr;
    std::free(line);
    return mounted;
}

// grep's pattern as the command has always written it, in double quotes,
// unless the board root makes it need single ones.
std::string GrepPattern(const std::string& device) {
    std::string quoted = ShellQuote(device);
    return quoted == device ? "\"" + device + "\"" : quoted;
}

}  // namespace

VAPI_BOOL SystemInfo::UpdatePQParameterViaUsbKey() {
    LoadPair(*this, kUsbLines);
    const std::string dlc = Required(*this, "DLC:m_pDLCName", kUsbLines, kUsbLines.dlc);
    const std::string matrix =
        Required(*this, "ColorMatrix:MatrixName", kUsbLines, kUsbLines.colorMatrix);
    const std::string pqFolder =
        Required(*this, "panel:PQBinPathName", kUsbLines, kUsbLines.pqFolder);

    const std::string mountPoint = files::BoardPath(kMountPoint);
    const std::string config = files::BoardPath(kConfig);
    RunCommand("mkdir " + ShellQuote(mountPoint));
    RunCommand("mount " + ShellQuote(files::BoardPath(kDevice)) + " " + ShellQuote(mountPoint));
    RunCommand("mount | grep " + GrepPattern(files::BoardPath(kDevice)) + " > " +
               ShellQuote(files::BoardPath(kMountLog)));
    RunCommand("mount -o remount,rw " + ShellQuote(config));

    std::FILE* log = files::OpenRegularFile(files::BoardPath(kMountLog), "r");
    if (log == nullptr) {
        // Returns at once: /config is not made read-only again.
        ReleasePair(*this);
        return 0;
    }
    const bool mounted = StickMounted(log);
    std::fclose(log);

    if (mounted) {
        CopyFile(files::BoardPath(kStickDlc), files::BoardPath(dlc.c_str()));
        UpdateCSandBackupIni(dlc.c_str(), 3);
        CopyFile(files::BoardPath(kStickColorMatrix), files::BoardPath(matrix.c_str()));
        UpdateCSandBackupIni(matrix.c_str(), 4);
        CopyFile(mountPoint + "/" + kGammaBin, files::BoardPath(kGammaFolder) + "/" + kGammaBin);
        CopyInto(kMountPoint, pqFolder, kPQBins);
        // The next start passes the customer PQ folder to the SDK.
        IniUpdateCustomerini("panel:bPQUseDefaultValue", "0");
        CopyInto(kMountPoint, kColorBinFolder, kColorBins);
        TakeOverGamma(*this);
        integrity::SyncFiles();
        // Removing the mount point while the stick is still mounted would
        // delete the stick's files: only after a clean unmount.
        if (RunCommand("umount " + ShellQuote(mountPoint)) == 0)
            RunCommand("rm -rf " + ShellQuote(mountPoint));
    }
    RunCommand("mount -o remount,ro " + ShellQuote(config));
    ReleasePair(*this);
    return mounted ? 1 : 0;
}

void SystemInfo::UpdatePQiniFiles() {
    LoadPair(*this, kIniLines);
    const std::string dlc = Required(*this, "DLC:m_pDLCName", kIniLines, kIniLines.dlc);
    UpdateCSandBackupIni(dlc.c_str(), 3);
    const std::string matrix =
        Required(*this, "ColorMatrix:MatrixName", kIniLines, kIniLines.colorMatrix);
    UpdateCSandBackupIni(matrix.c_str(), 4);
    IniUpdateCustomerini("panel:bPQUseDefaultValue", "0");
    TakeOverGamma(*this);
    ReleasePair(*this);
    integrity::SyncFiles();
}

VAPI_BOOL SystemInfo::GetUpdatePQFilePath(char* out, EN_PQ_UPDATE_FILE which) {
    if (out == nullptr) return 0;
    LoadPair(*this, kPathLines);
    const std::string pqFolder =
        Required(*this, "panel:PQBinPathName", kPathLines, kPathLines.pqFolder);
    std::string path;
    int index = static_cast<int>(which);
    if (index == E_PQ_UPDATE_DLC_INI || index == E_PQ_UPDATE_COLOR_MATRIX_INI) {
        const char* key =
            index == E_PQ_UPDATE_DLC_INI ? "DLC:m_pDLCName" : "ColorMatrix:MatrixName";
        const char* value = ini::GetString(m_pModelIni, key, nullptr);
        if (value != nullptr) path = value;
    } else if (index >= E_PQ_UPDATE_BANDWIDTH_REG_TABLE && index <= E_PQ_UPDATE_SUB_EX_TEXT) {
        path = pqFolder + kPQBins[index - E_PQ_UPDATE_BANDWIDTH_REG_TABLE];
    } else if (index == E_PQ_UPDATE_GAMMA_INI) {
        path = kStickGamma;
    }
    ReleasePair(*this);
    // Unknown selector, a key the model INI lacks, or a path longer than the
    // caller's buffer: no path rather than a wrong one.
    if (path.empty() || path.size() + 1 > PQ_UPDATE_FILE_PATH_MAX) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}
