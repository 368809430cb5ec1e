// Single-value edits of the INI files on disk, each leaving the edited file
// with a valid checksum trailer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BoardRoot.h"
#include "IniAccess.h"
#include "IniEdit.h"
#include "IniSet.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"

namespace {

constexpr const char kSysIni[] = "/config/sys.ini";
constexpr size_t kPathBufferSize = 255;  // the board's backup-path buffer
constexpr const char kNullArgument[] =
    "ERROR: the parameter of IniUpdatePanelName fuction is NULL.";

dictionary* LoadOrSay(const char* path) {
    dictionary* d = ini::Load(path);
    if (d == nullptr) std::printf("ERROR: Load %s error.\n", files::BoardFile(path).c_str());
    return d;
}

// The edit through IniSetStr's steps, the file signed in the same
// replacement (the refresh the edits end with), then flushed; IniSetStr's
// steps have said why when they failed. A file that fails its check while
// its backup (of backupKind, 0 for none) passes is left alone: the start-up
// check restores it, but signed by an edit it would be trusted, and what
// the damage took lost for good. A path no backup path can be made from
// (no folder, or one past the board's buffer) skips that look, saying so.
std::vector<bool> SetAllAndRefresh(SystemInfo& si, const std::string& path,
                                   const std::vector<std::pair<const char*, const char*>>& values,
                                   int backupKind) {
    if (backupKind != 0) {
        const bool folder = path.find('/') != std::string::npos;
        if (!folder) {
            std::printf(
                "WARNING: %s names no folder; it has no backup path and is edited "
                "without comparing with one.\n",
                path.c_str());
        } else if (integrity::BackupPath(path.c_str(), backupKind).size() + 1 > kPathBufferSize) {
            std::printf(
                "WARNING: the backup path of %s is too long; it is edited without "
                "comparing with its backup.\n",
                path.c_str());
        } else if (si.iniparser_CheckCS(path.c_str()) != 1 &&
                   si.iniparser_CheckCS(integrity::BackupPath(path.c_str(), backupKind).c_str()) ==
                       1) {
            std::printf("ERROR: %s is damaged and not edited; the start-up check restores it.\n",
                        files::BoardFile(path.c_str()).c_str());
            return std::vector<bool>(values.size(), false);
        }
    }
    const std::vector<bool> set = ini::SetAllInFile(path.c_str(), values, true);
    if (std::find(set.begin(), set.end(), true) != set.end()) integrity::SyncFiles();
    return set;
}

bool SetAndRefresh(SystemInfo& si, const std::string& path, const std::string& key,
                   const std::string& value, int backupKind) {
    return SetAllAndRefresh(si, path, {{key.c_str(), value.c_str()}}, backupKind)[0];
}

}  // namespace

namespace integrity {

// The model INI path that a fresh load of sys.ini selects; false (with the
// dictionary freed and the reason printed) when there is none.
bool ModelIniOfSysIni(SystemInfo& si, dictionary** sys, std::string* model) {
    *sys = LoadOrSay(kSysIni);
    if (*sys == nullptr) return false;
    char name[64] = {};
    if (!si.GetModelName(*sys, name, sizeof name)) {
        iniparser_freedict(*sys);
        *sys = nullptr;
        return false;
    }
    *model = name;
    return true;
}

}  // namespace integrity

namespace integrity {

// IniUpdatePanelini's steps for several values of the panel INI, set in one
// replacement; (*landed)[i] says whether values[i] was written (the public
// result stays 1 when the write itself failed).
VAPI_BOOL EditPanelIni(SystemInfo& si,
                       const std::vector<std::pair<const char*, const char*>>& values,
                       std::vector<bool>* landed) {
    landed->assign(values.size(), false);
    for (const auto& [key, value] : values) {
        if (key == nullptr || value == nullptr) {
            std::puts(kNullArgument);
            return 0;
        }
    }
    dictionary* sys = nullptr;
    std::string modelPath;
    if (!ModelIniOfSysIni(si, &sys, &modelPath)) return 0;
    dictionary* model = LoadOrSay(modelPath.c_str());
    if (model == nullptr) {
        iniparser_freedict(sys);
        return 0;
    }
    const char* panel = ini::GetString(model, "panel:m_pPanelName", nullptr);
    if (panel == nullptr) {
        std::puts("ERROR: The model name is empty.");
        iniparser_freedict(model);
        iniparser_freedict(sys);
        return 0;
    }
    *landed = SetAllAndRefresh(si, panel, values, 2);
    iniparser_freedict(model);
    iniparser_freedict(sys);
    return 1;
}

// IniUpdateCustomerini's steps, *landed as above.
VAPI_BOOL EditModelIni(SystemInfo& si, const char* key, const char* value, bool* landed) {
    *landed = false;
    if (key == nullptr || value == nullptr) {
        std::puts(kNullArgument);
        return 0;
    }
    dictionary* sys = nullptr;
    std::string modelPath;
    if (!ModelIniOfSysIni(si, &sys, &modelPath)) return 0;
    *landed = SetAndRefresh(si, modelPath, key, value, 1);
    iniparser_freedict(sys);
    return 1;
}

}  // namespace integrity

VAPI_BOOL SystemInfo::IniUpdatePanelini(const char* key, const char* value) {
    std::vector<bool> landed;
    return integrity::EditPanelIni(*this, {{key, value}}, &landed);
}

VAPI_BOOL SystemInfo::IniUpdateCustomerini(const char* key, const char* value) {
    bool landed = false;
    return integrity::EditModelIni(*this, key, value, &landed);
}

VAPI_BOOL SystemInfo::IniUpdatePanelName(const char* panelIniPath) {
    if (panelIniPath == nullptr) {
        std::puts(kNullArgument);
        return 0;
    }
    // An empty name loads no panel INI: the next start would end fatally.
    if (panelIniPath[0] == '\0') {
        std::puts("ERROR: the panel INI path is empty; the model INI is not edited.");
        return 0;
    }
    dictionary* sys = nullptr;
    std::string modelPath;
    if (!integrity::ModelIniOfSysIni(*this, &sys, &modelPath)) return 0;
    SetAndRefresh(*this, modelPath, "panel:m_pPanelName", panelIniPath, 1);
    iniparser_freedict(sys);
    return 1;
}

VAPI_BOOL SystemInfo::IniUpdateModelName(const char* modelIniPath) {
    if (modelIniPath == nullptr) {
        std::puts("ERROR: the parameter of IniUpdateModelName fuction is NULL.");
        return 0;
    }
    // An empty name loads no model INI: the next start would end fatally.
    if (modelIniPath[0] == '\0') {
        std::puts("ERROR: the model INI path is empty; sys.ini is not edited.");
        return 0;
    }
    dictionary* sys = LoadOrSay(kSysIni);
    if (sys == nullptr) return 0;
    char key[64] = {};
    if (ini::GetBool(sys, "select_model_via_project_id:bEnabled", 0) == 1) {
        if (m_u16ProjectId == 0 || m_u16ProjectId == 0xFFFF) {
            std::puts("ERROR: The project id is wrong.");
            iniparser_freedict(sys);
            return 0;
        }
        std::snprintf(key, sizeof key, "select_model_via_project_id:Model_%d", m_u16ProjectId);
    } else {
        std::snprintf(key, sizeof key, "%s", "model:gModelName");
    }
    iniparser_freedict(sys);
    if (!SetAndRefresh(*this, kSysIni, key, modelIniPath, 0)) {
        std::puts("ERROR: Can Not set string into ini file");
        return 0;
    }
    return 1;
}
