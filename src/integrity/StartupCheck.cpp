// The start-up check of the INI file set against the backup tree, and the
// backup path and copy used after edits.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "UniqueFd.h"
#include "integrity/Integrity.h"

namespace {

constexpr const char kCheckSig[] = "VAPI_BOOL SystemInfo::CheckIniCS()";
constexpr const char kBackupSig[] =
    "VAPI_BOOL SystemInfo::CustomerBackupPathFilename(const char*, char*, int, int)";
constexpr const char kSectionSig[] = "VAPI_BOOL SystemInfo::CheckIniCustomerSectionExist()";
constexpr int kCmdBufferSize = 255;

const char* KindFolder(int kind) {
    switch (kind) {
        case 1:
            return "model/";
        case 2:
            return "panel/";
        case 3:
            return "DLC/";
        case 4:
            return "ColorMatrix/";
        case 5:
            return "pcmode/";
        default:
            return "";
    }
}

// The back-up copy: only while the file is still what passed and the backup
// still what was seen (a concurrent edit or repair may have settled it).
void BackUp(const std::string& file, const std::string& backup, const integrity::Evidence& fileSeen,
            const integrity::Evidence& backupSeen) {
    const std::string from = files::BoardPath(file.c_str()), to = files::BoardPath(backup.c_str());
    if (files::WriterDryRun()) {
        std::printf("the start-up would back up %s to %s (the backup %s)\n", from.c_str(),
                    to.c_str(), backupSeen.Reason().c_str());
        return;
    }
    integrity::CopyFile(from, to, [&](const std::string& source, const std::string* dest) {
        if (source != fileSeen.bytes) return false;
        return backupSeen.state == integrity::Evidence::kMissing
                   ? dest == nullptr
                   : dest != nullptr && *dest == backupSeen.bytes;
    });
}

// A file of the set and where its path comes from.
struct Step {
    const char* fixedPath;  // or, when null, the path is the value of key
    bool fromSysIni;        // key looked up in m_pSysIni, else in m_pModelIni
    const char* key;
    int kind;         // 0: the file is its own backup
    int missingLine;  // key missing
    int damagedLine;  // file and backup both damaged
};

const Step kSteps[] = {
    {"/config/sys.ini", false, nullptr, 0, 0, 946},
    {"/config/board.ini", false, nullptr, 0, 0, 974},
    {nullptr, true, "model:gModelName", 1, 987, 1023},
    {nullptr, false, "DLC:m_pDLCName", 3, 1031, 1067},
    {nullptr, false, "ColorMatrix:MatrixName", 4, 1077, 1114},
    {nullptr, false, "panel:m_pPanelName", 2, 1125, 1161},
    {nullptr, false, "PcModeTable:m_pPcModeTable", 5, 1175, 1212},
};

}  // namespace

namespace integrity {

Repair DecideRepair(bool fileValid, bool backupValid) {
    if (fileValid) return backupValid ? Repair::kNone : Repair::kBackUp;
    return backupValid ? Repair::kRestore : Repair::kFatal;
}

std::string BackupPath(const char* path, int kind) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) systeminfo::FatalError(kBackupSig, 834);
    return std::string("/CustomerBackup/") + KindFolder(kind) + (slash + 1);
}

void CheckIniSet(SystemInfo& si, std::vector<RepairDone>* done) {
    std::vector<std::string> scanned;  // folders read for leftovers
    for (const Step& step : kSteps) {
        std::string file, backup;
        if (step.fixedPath != nullptr) {
            // sys.ini and board.ini have no copy: both checks read the file.
            file = backup = step.fixedPath;
        } else {
            const char* value =
                ini::GetString(step.fromSysIni ? si.m_pSysIni : si.m_pModelIni, step.key, nullptr);
            if (value == nullptr) {
                if (step.kind == 1) std::puts("ERROR: The model name is empty.");
                systeminfo::FatalError(kCheckSig, step.missingLine);
            }
            if (step.kind == 4) std::printf("pClrCorrectFullName = %s\n", value);
            file = value;
            backup = BackupPath(value, step.kind);
        }

        // A cut writer's temporary files go before anything is checked. The
        // folders just listed are where each file is then opened.
        files::FolderOf fileFolder, backupFolder;
        files::RemoveWriterLeftovers(files::BoardFile(file.c_str()), &scanned, &fileFolder);
        files::UniqueFd fileDir(fileFolder.fd);
        if (backup != file)
            files::RemoveWriterLeftovers(files::BoardFile(backup.c_str()), &scanned, &backupFolder);
        files::UniqueFd backupDir(backupFolder.fd);

        // Only what was read whole is judged: a file or backup that could not
        // be read may be whole, and nothing is copied over it.
        const Evidence fileSeen = Examine(file.c_str(), true, nullptr, &fileFolder);
        const Evidence backupSeen = step.fixedPath != nullptr
                                        ? fileSeen
                                        : Examine(backup.c_str(), true, &fileSeen, &backupFolder);
        fileDir.Reset();
        backupDir.Reset();
        if (fileSeen.state == Evidence::kUnreadable) {
            std::printf("ERROR: cannot read %s: %s; nothing is repaired.\n", fileSeen.real.c_str(),
                        std::strerror(fileSeen.error));
            systeminfo::FatalError(kCheckSig, step.damagedLine);
        }
        const bool fileValid = fileSeen.state == Evidence::kValid;
        const bool backupValid = backupSeen.state == Evidence::kValid;
        if (fileValid && backupSeen.state == Evidence::kUnreadable) {
            std::printf("ERROR: cannot read %s: %s; it is not backed up.\n",
                        backupSeen.real.c_str(), std::strerror(backupSeen.error));
            continue;
        }
        Repair action = DecideRepair(fileValid, backupValid);
        switch (action) {
            case Repair::kNone:
                continue;
            case Repair::kFatal:
                if (backupSeen.state == Evidence::kUnreadable)
                    std::printf("ERROR: %s %s, and its backup %s %s; nothing is repaired.\n",
                                fileSeen.real.c_str(), fileSeen.Reason().c_str(),
                                backupSeen.real.c_str(), backupSeen.Reason().c_str());
                systeminfo::FatalError(kCheckSig, step.damagedLine);
            case Repair::kRestore:
                RestoreFile(file, backup, fileSeen, backupSeen);
                break;
            case Repair::kBackUp:
                BackUp(file, backup, fileSeen, backupSeen);
                break;
        }
        if (!files::WriterDryRun()) SyncFiles();
        if (done != nullptr) done->push_back({action, file, backup});
    }
}

}  // namespace integrity

VAPI_BOOL SystemInfo::CheckIniCS() {
    integrity::CheckIniSet(*this, nullptr);
    return 1;
}

VAPI_BOOL SystemInfo::CustomerBackupPathFilename(const char* path, char* out, int size, int kind) {
    if (path == nullptr || out == nullptr) return 0;
    std::string backup = integrity::BackupPath(path, kind);
    if (size <= 0) return 0;
    if (backup.size() + 1 > static_cast<size_t>(size)) {
        // A cut path would name some other file.
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, backup.c_str(), backup.size() + 1);
    return 1;
}

VAPI_BOOL SystemInfo::UpdateCSandBackupIni(const char* path, U8 kind) {
    if (path == nullptr) return 0;
    const bool refreshed = iniparser_UpdateCS(path) == 1;
    std::string backup = integrity::BackupPath(path, kind);
    // The copy command of the board's 255-byte buffer: "cp -vf " + path +
    // " " + backup + NUL, measured on the paths as the board names them.
    if (backup.size() + std::strlen(path) + 8 >= static_cast<size_t>(kCmdBufferSize)) {
        std::puts("pCmdstr[] will overflow!!!");
        return 0;
    }
    // A file whose trailer could not be refreshed fails its check: copied
    // over the backup it would leave no good copy, and the next start would
    // end fatally.
    if (!refreshed) {
        std::printf("ERROR: the trailer of %s cannot be refreshed; it is not copied over %s.\n",
                    files::BoardFile(path).c_str(), files::BoardFile(backup.c_str()).c_str());
        return 0;
    }
    // Copied through the one writer; the refreshed file is copied as it is,
    // whatever its check says, as the edit's copy always was.
    return integrity::CopyFile(files::BoardPath(path), files::BoardPath(backup.c_str())) ? 1 : 0;
}

VAPI_BOOL SystemInfo::CheckIniCustomerSectionExist() {
    dictionary* sys = ini::Load("/config/sys.ini");
    if (sys == nullptr) systeminfo::FatalError(kSectionSig, 4401);
    const char* modelPath = ini::GetString(sys, "model:gModelName", nullptr);
    dictionary* model = modelPath != nullptr ? ini::Load(modelPath) : nullptr;
    if (model == nullptr) systeminfo::FatalError(kSectionSig, 4406);

    VAPI_BOOL found = 0;
    for (int i = 0; i < model->size && !found; ++i) {
        const char* key = model->key[i];
        if (key != nullptr && std::strncmp(key, "customer", 8) == 0) found = 1;
    }
    iniparser_freedict(model);
    iniparser_freedict(sys);
    return found;
}

void keyref::AddCustomerSectionKeys(std::vector<Entry>* out) {
    out->push_back(Text(Role::kModel, "customer:<key>", Form::kText)
                       .Sdk("CheckIniCustomerSectionExist", "its result, 1 for such a key")
                       .Missing("none in the model INI: the result is 0")
                       .When("the middleware asks whether the model has a customer section")
                       .Note("any key whose first 8 characters are \"customer\" counts, the "
                             "section [customer] itself included; its value is not read. The "
                             "model INI is the one sys.ini's model:gModelName names, loaded "
                             "afresh (missing: fatal at 4406)"));
}
