// Picture-quality files taken over from a USB stick.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "PlatformUtil.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"

namespace integrity {
const char kUsbDevice[] = "/dev/sda1";
const char kUsbMountPoint[] = "/Customer/UpdatePQSetting";
const char* const kUsbGammaKeys[3] = {"gamma_table_0:parameter_r", "gamma_table_0:parameter_g",
                                      "gamma_table_0:parameter_b"};
}  // namespace integrity

namespace {

constexpr const char* kMountPoint = integrity::kUsbMountPoint;
constexpr const char* kDevice = integrity::kUsbDevice;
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
const auto& kGammaKeys = integrity::kUsbGammaKeys;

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

// Whether the stick holds the file at real: a copy of one it lacks fails,
// as cp's always did, without failing the update.
bool OnStick(const std::string& real) {
    struct stat st;
    return lstat(real.c_str(), &st) == 0 || errno != ENOENT;
}

// A file of the stick copied; false when the stick has it and it was not.
bool Taken(const std::string& fromReal, const std::string& toReal) {
    return CopyFile(fromReal, toReal) || !OnStick(fromReal);
}

// <from>/<name> copied onto <to>/<name> for each name, board folders; false
// when one the stick has was not copied.
template <size_t N>
bool CopyInto(const char* fromFolder, const std::string& toFolder, const char* const (&names)[N]) {
    bool all = true;
    for (const char* name : names)
        all = Taken(files::BoardPath(fromFolder) + "/" + name,
                    files::BoardPath(toFolder.c_str()) + "/" + name) &&
              all;
    return all;
}

// The stick's gamma table into the panel INI, its channels in one
// replacement, so that the panel holds its own table or the stick's, never
// part of each. False when the stick has a gamma INI and a channel it holds
// was not written.
bool TakeOverGamma(SystemInfo& si) {
    const integrity::Evidence seen = integrity::Examine(kStickGamma, false);
    if (seen.state == integrity::Evidence::kMissing) return true;
    dictionary* gamma =
        seen.state == integrity::Evidence::kValid ? ini::Load(kStickGamma) : nullptr;
    if (gamma == nullptr) {
        std::printf(
            "ERROR: %s %s: its gamma table is not taken over.\n", seen.real.c_str(),
            seen.state == integrity::Evidence::kValid ? "cannot be read" : seen.Reason().c_str());
        return false;
    }
    std::vector<std::pair<const char*, const char*>> channels;
    for (const char* key : kGammaKeys) {
        const char* value = ini::GetString(gamma, key, nullptr);
        // A channel the file lacks is refused as null, as it always was.
        if (value == nullptr)
            si.IniUpdatePanelini(key, value);
        else
            channels.push_back({key, value});
    }
    std::vector<bool> landed;
    if (!channels.empty()) integrity::EditPanelIni(si, channels, &landed);
    iniparser_freedict(gamma);
    return std::all_of(landed.begin(), landed.end(), [](bool one) { return one; });
}

// The bytes as the set keeps them: with a fresh trailer (none for a file
// too short to hold one).
std::string SignedBytes(const std::string& bytes) {
    std::string out;
    return trailer::Refreshed(bytes, &out) ? out : bytes;
}

// The set's own DLC or colour-matrix INI signed and backed up where it is;
// one that does not load is left, with its backup, for the start-up to
// restore: signed and copied it would leave no good copy. False when the
// file could not be read, signed or backed up.
bool SignAndBackUp(SystemInfo& si, const std::string& path, U8 kind) {
    const integrity::Evidence seen = integrity::Examine(path.c_str(), false);
    if (seen.state == integrity::Evidence::kDamaged ||
        seen.state == integrity::Evidence::kUnreadable) {
        std::printf("ERROR: %s %s: it is neither signed nor copied over its backup.\n",
                    seen.real.c_str(), seen.Reason().c_str());
        return seen.state == integrity::Evidence::kDamaged;
    }
    return si.UpdateCSandBackupIni(path.c_str(), kind) == 1;
}

// A DLC or colour-matrix INI from the stick onto the set's file, signed in
// the same replacement (never the stick's bytes without a trailer, which the
// next start would take for damage), then backed up. One that does not load
// (or cannot be read) is not taken over: signed and copied to the backup it
// would leave no good copy, and the next start would end fatally. False
// when it was not all done.
bool TakeOverIni(SystemInfo& si, const char* stickPath, const std::string& setPath, U8 kind) {
    const integrity::Evidence seen = integrity::Examine(stickPath, false);
    const std::string setReal = files::BoardPath(setPath.c_str());
    if (seen.state == integrity::Evidence::kMissing) {
        // Copied as the update always did: the copy fails and the set's own
        // file is signed and backed up.
        CopyFile(files::BoardPath(stickPath), setReal);
        return SignAndBackUp(si, setPath, kind);
    }
    const bool loads = seen.state == integrity::Evidence::kValid;
    bool changed = false;
    const std::string signedBytes = loads ? SignedBytes(seen.bytes) : std::string();
    const bool copied = loads && CopyFile(
                                     files::BoardPath(stickPath), setReal,
                                     [&](const std::string& source, const std::string*) {
                                         changed = source != seen.bytes;
                                         return !changed;
                                     },
                                     [&](const std::string&) { return signedBytes; });
    if (!copied) {
        // A replacement that landed but could not be flushed: the file is
        // the stick's, so its backup follows; the update still failed.
        if (loads && !changed && integrity::Examine(setPath.c_str(), true).bytes == signedBytes) {
            si.UpdateCSandBackupIni(setPath.c_str(), kind);
            return false;
        }
        std::printf("ERROR: %s %s: it is not taken over; %s and its backup stay as they are.\n",
                    seen.real.c_str(),
                    !loads    ? seen.Reason().c_str()
                    : changed ? "changed while read"
                              : "could not be copied",
                    setReal.c_str());
        return false;
    }
    return si.UpdateCSandBackupIni(setPath.c_str(), kind) == 1;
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

const std::vector<integrity::UsbFile>& integrity::UsbUpdateFiles() {
    static const std::vector<UsbFile> files = [] {
        const size_t stick = std::strlen(kMountPoint) + 1;  // the name after the mount point
        std::vector<UsbFile> list = {{kStickDlc + stick, "DLC:m_pDLCName", nullptr},
                                     {kStickColorMatrix + stick, "ColorMatrix:MatrixName", nullptr},
                                     {kGammaBin, nullptr, kGammaFolder}};
        for (const char* name : kPQBins) list.push_back({name, "panel:PQBinPathName", nullptr});
        for (const char* name : kColorBins) list.push_back({name, nullptr, kColorBinFolder});
        list.push_back({kStickGamma + stick, nullptr, nullptr});
        return list;
    }();
    return files;
}

std::string integrity::UsbTakenOver(const std::string& stickBytes) {
    return SignedBytes(stickBytes);
}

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
    bool failed = false;  // a file the stick brought was not all taken over
    std::fclose(log);

    if (mounted) {
        failed = !TakeOverIni(*this, kStickDlc, dlc, 3);
        failed = !TakeOverIni(*this, kStickColorMatrix, matrix, 4) || failed;
        failed = !Taken(mountPoint + "/" + kGammaBin,
                        files::BoardPath(kGammaFolder) + "/" + kGammaBin) ||
                 failed;
        failed = !CopyInto(kMountPoint, pqFolder, kPQBins) || failed;
        // The next start passes the customer PQ folder to the SDK.
        bool landed = false;
        integrity::EditModelIni(*this, "panel:bPQUseDefaultValue", "0", &landed);
        failed = !landed || failed;
        failed = !CopyInto(kMountPoint, kColorBinFolder, kColorBins) || failed;
        failed = !TakeOverGamma(*this) || failed;
        integrity::SyncFiles();
        // Removing the mount point while the stick is still mounted would
        // delete the stick's files: only after a clean unmount.
        if (RunCommand("umount " + ShellQuote(mountPoint)) == 0)
            RunCommand("rm -rf " + ShellQuote(mountPoint));
    }
    RunCommand("mount -o remount,ro " + ShellQuote(config));
    ReleasePair(*this);
    // The files the stick brought were not all taken over: a refused INI,
    // a copy or an edit that failed.
    return mounted && !failed ? 1 : 0;
}

void SystemInfo::UpdatePQiniFiles() {
    LoadPair(*this, kIniLines);
    const std::string dlc = Required(*this, "DLC:m_pDLCName", kIniLines, kIniLines.dlc);
    SignAndBackUp(*this, dlc, 3);
    const std::string matrix =
        Required(*this, "ColorMatrix:MatrixName", kIniLines, kIniLines.colorMatrix);
    SignAndBackUp(*this, matrix, 4);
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

// The stick's gamma table: each channel's text copied as it stands over the
// panel INI's first table, which the next start parses.
void keyref::AddUsbUpdateKeys(std::vector<Entry>* out) {
    const char* const channels[] = {"red", "green", "blue"};
    for (size_t i = 0; i < sizeof kGammaKeys / sizeof kGammaKeys[0]; ++i)
        out->push_back(
            Text(Role::kStickGamma, kGammaKeys[i], Form::kText)
                .Sdk("IniUpdatePanelini", std::string("the panel INI's ") + kGammaKeys[i])
                .When("the stick is mounted and holds gamma0.ini")
                .Missing("that channel is not taken; the panel INI keeps its own")
                .Note(std::string("the ") + channels[i] +
                      " channel, copied as text: the next start-up reads it as the "
                      "panel INI's gamma table (a {...} list of hexadecimal bytes)"));
}
