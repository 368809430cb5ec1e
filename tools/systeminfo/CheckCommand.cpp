// systeminfo check: the start-up integrity check against a board tree.
#include <cstdio>

#include "IniAccess.h"
#include "SystemInfo.h"
#include "Tool.h"
#include "integrity/Integrity.h"

namespace tool {
namespace {

// Options are handled first, so anything still in args is a usage error, and no file is read
// before the command line has been accepted.
int CheckMain(std::vector<std::string>& args) {
    std::string root, error;
    TakeOption(args, "--root", &root, &error);
    if (!error.empty()) return UsageError(kCheckCommand, error);
    if (std::string unknown = UnknownOption(args); !unknown.empty())
        return UsageError(kCheckCommand, unknown);
    if (!args.empty()) return UsageError(kCheckCommand, "unexpected argument '" + args[0] + "'");

    // Has to come before the first load, or the INI files would be looked up without the chosen
    // root.
    if (!root.empty()) SetBoardRoot(root);
    EndFatalWithStatus();

    SystemInfo* si = SystemInfo::GetInstance();
    // The check reads sys.ini and the model INI it names; the check itself
    // decides what a missing name or file means.
    si->m_pSysIni = ini::Load("/config/sys.ini");
    // Needs sys.ini loaded first, since the model's path is read from it.
    si->m_pModelIni = ini::Load(ini::GetString(si->m_pSysIni, "model:gModelName", ""));
    std::vector<integrity::RepairDone> done;
    integrity::CheckIniSet(*si, &done);
    std::fflush(stdout);

    // Each repair names the damaged or missing side by its direction: a restore writes the file, a
    // backup writes the copy.
    for (const integrity::RepairDone& r : done) {
        if (r.action == integrity::Repair::kRestore)
            std::printf("restored %s from %s\n", r.file.c_str(), r.backup.c_str());
        else
            std::printf("backed up %s to %s\n", r.file.c_str(), r.backup.c_str());
    }
    if (done.empty()) std::printf("all files and backups valid\n");
    if (si->m_pSysIni != nullptr) iniparser_freedict(si->m_pSysIni);
    // Cleared before the delete, so nothing that runs during deletion can meet the freed
    // dictionary.
    si->m_pSysIni = nullptr;
    delete si;
    // Repairs count as success; the status does not tell them from a run that found nothing to do.
    return kOk;
}

}  // namespace

// CheckMain above already uses this object for its usage errors, relying on a declaration from a
// header. The help text promises status 2 for a fatal configuration error, so keep it in step with
// the EndFatalWithStatus call.
const Command kCheckCommand = {
    "check", "check [--root DIR]",
    "run the start-up integrity check and print what it repaired", CheckMain,
    "Checks the trailers of sys.ini, board.ini and the model, DLC, colour-matrix,\n"
    "panel and PC-mode INI files and of their copies under /CustomerBackup;\n"
    "restores a damaged file from a valid copy, or copies a valid file over a\n"
    "damaged or missing copy. A file and copy both damaged is a fatal\n"
    "configuration error (status 2).\n"};

}  // namespace tool
