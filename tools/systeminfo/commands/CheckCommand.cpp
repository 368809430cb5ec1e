// systeminfo check: the start-up integrity check against a board tree.
#include <cstdio>

#include "IniAccess.h"
#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "integrity/Integrity.h"
#include "session/Session.h"

namespace tool {
namespace {

int CheckMain(Session& session, std::vector<std::string>& args) {
    std::string root;
    unsigned projectId = 0;
    CommandLine line(kCheckCommand, session);
    line.AddRoot(&root);
    line.AddModelIndex(&projectId);
    if (int status = line.Parse(args); status >= 0) return status;

    if (!root.empty()) session.SetBoardRoot(root);
    session.SendLibraryOutputToStderr();
    session.EndFatalWithStatus();

    SystemInfo* si = SystemInfo::GetInstance();
    // The check reads sys.ini and the model INI the set loaded, which names
    // the rest; the check itself decides what a missing name or file means.
    si->m_pSysIni = ini::Load("/config/sys.ini");
    const char* model = ini::GetString(si->m_pSysIni, "model:gModelName", "");
    char selected[64] = {};
    if (ini::GetBool(si->m_pSysIni, "select_model_via_project_id:bEnabled", 0) == 1) {
        if (projectId == 0) {
            session.EndLibraryOutput();
            iniparser_freedict(si->m_pSysIni);
            si->m_pSysIni = nullptr;
            delete si;
            return UsageError(
                kCheckCommand,
                "sys.ini selects the model by project identifier: give --project-id N");
        }
        si->m_u16ProjectId = static_cast<U16>(projectId);
        model = si->GetModelName(si->m_pSysIni, selected, sizeof selected) == 1 ? selected : "";
    }
    si->m_pModelIni = ini::Load(model);
    // The check reads the names of the files through lookups, then checks
    // each file: a fatal error is about the file the last name gave, or,
    // before any, about sys.ini or board.ini, which it names itself.
    session.Watch().Mark();
    session.SetPlaceRule([si](std::optional<FailingPlace> watched) -> std::optional<FailingPlace> {
        FailingPlace p;
        p.checked = true;
        if (watched && watched->missing) return watched;
        if (watched && !watched->notLoaded) {
            p.file = watched->value;
            p.key = watched->key;
            p.namedIn = watched->file;
            p.namedLine = watched->line;
            return p;
        }
        p.file =
            si->iniparser_CheckCS("/config/sys.ini") == 1 ? "/config/board.ini" : "/config/sys.ini";
        return p;
    });
    std::vector<integrity::RepairDone> done;
    integrity::CheckIniSet(*si, &done);
    session.EndLibraryOutput();

    // The check does not look at how its copy commands ended (a missing
    // backup folder, a read-only tree); a repair counts once its result is
    // valid on disk.
    int status = kOk;
    for (const integrity::RepairDone& r : done) {
        const bool restore = r.action == integrity::Repair::kRestore;
        const std::string& target = restore ? r.file : r.backup;
        const bool ok = si->iniparser_CheckCS(target.c_str()) == 1;
        if (!ok) status = kCheckFailed;
        if (restore)
            std::fprintf(session.Out(),
                         ok ? "restored %s from %s\n" : "NOT restored %s from %s: still damaged\n",
                         r.file.c_str(), r.backup.c_str());
        else
            std::fprintf(
                session.Out(),
                ok ? "backed up %s to %s\n" : "NOT backed up %s to %s: copy damaged or missing\n",
                r.file.c_str(), r.backup.c_str());
    }
    if (done.empty()) std::fprintf(session.Out(), "all files and backups valid\n");
    std::fflush(session.Out());
    if (si->m_pSysIni != nullptr) iniparser_freedict(si->m_pSysIni);
    si->m_pSysIni = nullptr;
    delete si;
    return status;
}

}  // namespace

const Command kCheckCommand = {
    "check", "check [--root DIR] [--project-id N]",
    "run the start-up integrity check and print what it repaired", CheckMain,
    "Checks the trailers of sys.ini, board.ini and the model, DLC, colour-matrix,\n"
    "panel and PC-mode INI files and of their copies under /CustomerBackup;\n"
    "restores a damaged file from a valid copy, or copies a valid file over a\n"
    "damaged or missing copy, and prints each repair. Status 1 when a repair did\n"
    "not take (the copy it made is still damaged or missing), 2 when a file and\n"
    "its copy are both damaged, sys.ini or board.ini (they have no copy) is\n"
    "damaged, or a name the check needs is missing: a fatal configuration error.\n"
    "The library's own lines (copy commands included) go to stderr.\n"};

}  // namespace tool
