// systeminfo set: the four single-value edits of the INI files on disk.
#include <cstdio>
#include <cstring>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "IniAccess.h"
#include "IniReader.h"
#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "commands/StartUpTrial.h"
#include "lint/Lint.h"
#include "session/Session.h"

namespace tool {
namespace {

// Which of the four edits was asked for. It selects the library call in SetMain, and how far
// RefusalCause and EditedFile follow the chain from sys.ini to model INI to panel INI.
enum class Edit { kPanel, kModel, kPanelName, kModelName };

struct EditName {
    const char* name;
    Edit edit;
    // SetMain expects operands + 1 arguments: "panel KEY VALUE" gives 3, "panel-name PATH" gives
    // 2. A count of 2 also means that a KEY is present and must hold a colon.
    size_t operands;  // after the edit's name
};
const EditName kEdits[] = {
    {"panel", Edit::kPanel, 2},
    {"model", Edit::kModel, 2},
    {"panel-name", Edit::kPanelName, 1},
    {"model-name", Edit::kModelName, 1},
};

// The model INI the root file selects now ("" when it names none).
std::string ModelPath(SystemInfo& si) {
    // Loaded afresh on each call, so after an edit this follows the files as they are now. A
    // sys.ini that does not load gives the same empty result as one that names no model.
    dictionary* sys = ini::Load("/config/sys.ini");
    if (sys == nullptr) return std::string();
    char model[64] = {};
    const bool ok = si.GetModelName(sys, model, sizeof model) == 1;
    iniparser_freedict(sys);
    return ok ? std::string(model) : std::string();
}

// Second step of the chain: takes what ModelPath returned and gives the panel INI it names, or ""
// when the file does not load or lacks the key. The text is copied into out before the dictionary
// that holds it is freed.
std::string PanelPath(const std::string& modelPath) {
    dictionary* model = ini::Load(modelPath.c_str());
    if (model == nullptr) return std::string();
    const char* panel = ini::GetString(model, "panel:m_pPanelName", nullptr);
    std::string out = panel != nullptr ? panel : "";
    iniparser_freedict(model);
    return out;
}

// A board file's dictionary read without the library's lines a second time;
// null with the reason.
dictionary* LoadQuietly(const std::string& path, std::string* why) {
    // ReadFile works on real paths, so the board path is first mapped into the tree.
    const std::string real = files::BoardPath(path.c_str());
    ini::Reading r = ini::ReadFile(real, false, why);
    if (r.dict == nullptr && !r.problems.empty())
        *why = r.problems[0].what + " at line " + std::to_string(r.problems[0].line);
    return r.dict;
}

// Why an edit was refused, as far as the files on the way to the edited one
// tell ("" when they all load: the library's line above says why).
std::string RefusalCause(SystemInfo& si, Edit edit) {
    // Walks the chain from sys.ini to the model INI to the panel INI and stops at the first broken
    // link, or as soon as it has passed the last file this edit depends on.
    std::string why;
    dictionary* sys = LoadQuietly("/config/sys.ini", &why);
    if (sys == nullptr) return "/config/sys.ini does not load (" + why + ")";
    std::string key = "model:gModelName";
    // With selection by project id switched on, the model's path sits under another key: id 5
    // reads select_model_via_project_id:Model_5 instead of model:gModelName.
    if (ini::GetBool(sys, "select_model_via_project_id:bEnabled", 0) == 1) {
        // 0 and 0xFFFF both count as no project id, so no Model_N key can be formed. The
        // dictionary has to be freed on this early way out too.
        if (si.m_u16ProjectId == 0 || si.m_u16ProjectId == 0xFFFF) {
            iniparser_freedict(sys);
            return "sys.ini selects the model by project id: give --project-id N";
        }
        key = "select_model_via_project_id:Model_" + std::to_string(si.m_u16ProjectId);
    }
    const char* name = ini::GetString(sys, key.c_str(), nullptr);
    // Copied before the dictionary goes. A missing key and an empty value both leave model empty;
    // only the null test on name below tells them apart.
    const std::string model = name != nullptr ? name : "";
    iniparser_freedict(sys);
    // A model-name edit needs nothing beyond sys.ini. The model INI named there now may be broken,
    // and replacing that name must not be blamed on it.
    if (edit == Edit::kModelName) return "";
    if (name == nullptr) return "sys.ini has no " + key;
    dictionary* modelIni = LoadQuietly(model, &why);
    if (modelIni == nullptr) return "the model INI " + model + " does not load (" + why + ")";
    const char* panelName = ini::GetString(modelIni, "panel:m_pPanelName", nullptr);
    const std::string panel = panelName != nullptr ? panelName : "";
    iniparser_freedict(modelIni);
    // Only a panel edit opens the panel INI; for model and panel-name edits a loadable model INI
    // is as far as the search goes.
    if (edit != Edit::kPanel) return "";
    if (panelName == nullptr) return "the model INI " + model + " has no panel:m_pPanelName";
    dictionary* panelIni = LoadQuietly(panel, &why);
    if (panelIni == nullptr) return "the panel INI " + panel + " does not load (" + why + ")";
    iniparser_freedict(panelIni);
    return "";
}

// Where the edit went: the file and the key that now hold the value.
bool EditedFile(SystemInfo& si, Edit edit, const std::string& key, std::string* file,
                std::string* editedKey) {
    *editedKey = key;
    // The key must be chosen by the same switch in sys.ini as in RefusalCause. Otherwise SetMain
    // would read back a key the edit never touched and report a failure.
    if (edit == Edit::kModelName) {
        *file = "/config/sys.ini";
        dictionary* sys = ini::Load(file->c_str());
        if (sys == nullptr) return false;
        if (ini::GetBool(sys, "select_model_via_project_id:bEnabled", 0) == 1)
            *editedKey = "select_model_via_project_id:Model_" + std::to_string(si.m_u16ProjectId);
        else
            *editedKey = "model:gModelName";
        iniparser_freedict(sys);
        return true;
    }
    *file = ModelPath(si);
    // For a model edit the caller's key and the model INI already stand. A panel-name edit changes
    // only the key, and a panel edit only the file, going one step further from the model path
    // just stored.
    if (edit == Edit::kPanelName) *editedKey = "panel:m_pPanelName";
    if (edit == Edit::kPanel) *file = PanelPath(*file);
    // An empty path means that a link of the chain could not be followed; SetMain reports that as
    // a failure although the edit itself returned success.
    return !file->empty();
}

// The bytes the edit's own rewrites left in each file (real paths).
std::map<std::string, std::string> g_written;
// A later write to the same path replaces the earlier one, so the map ends with the bytes last
// left there. Keys are real paths, so SetMain has to pass its board path through BoardPath before
// looking one up.
void NoteWrite(const std::string& realPath, const std::string& bytes) {
    g_written[realPath] = bytes;
}

// What lint knows of the value now written: a start-up watched as lint
// watches it tells whether the member the key feeds holds it. Written all
// the same; the user may mean it.
void WarnOfLoss(Session& session, const std::string& root, unsigned projectId,
                const std::string& file, const std::string& key) {
    // A project id of 0 stands for "not given" and leaves the answer at its default.
    BoardAnswers answers;
    if (projectId != 0) answers.projectId = projectId;
    std::string error;
    // Returns without a word: the value is already written and verified, and a failed check must
    // not look like a failed edit.
    if (!session.PrepareBoard(root, answers, &error)) return;
    // Only a warning: the start-up it watches repairs nothing.
    files::SetWriterDryRun(true);
    const lint::Run run = lint::WatchStartUp(session.Watch());
    files::SetWriterDryRun(false);
    std::map<std::string, lint::IniText> texts;
    // A root of "/" becomes empty, since file starts with a slash itself: "/" + "/config/sys.ini"
    // would give "//config/sys.ini".
    const std::string top = session.UserRoot() == "/" ? std::string() : session.UserRoot();
    // Only the edited file's text is supplied, and the loop below keeps only value findings for
    // this file and key. Key case is ignored in that comparison.
    texts[file] = lint::ReadIniText(top + file);
    std::vector<lint::Finding> findings;
    lint::CheckReads(run, texts, &findings);
    for (const lint::Finding& f : findings)
        if (f.kind == "value" && f.file == file && lint::Lower(f.key) == lint::Lower(key))
            std::fprintf(session.Err(), "systeminfo set: warning: %s:%d: %s\n", file.c_str(),
                         f.line, f.message.c_str());
    // The watched start-up leaves its service object behind, and the caller has already deleted
    // its own.
    delete SystemInfo::GetInstance();
}

// Runs in a fixed order: check the arguments, try the edit without writing, make it for real, then
// read the file back. The last step decides the exit status, since the library's success alone
// does not prove that the value landed.
int SetMain(Session& session, std::vector<std::string>& commandLine) {
    std::string root;
    unsigned projectId = 0;
    std::vector<std::string> args;
    CommandLine line(kSetCommand, session);
    line.AddRoot(&root);
    line.AddModelIndex(&projectId);
    bool force = false;
    line.App().add_flag("--force", force,
                        "write the edit even when the start-up would then end fatally");
    line.AddArguments(&args, "WHAT KEY VALUE");
    if (int status = line.Parse(commandLine); status >= 0) return status;
    const bool hasId = projectId != 0;
    if (args.empty())
        return UsageError(kSetCommand, "needs what to set: panel, model, panel-name or model-name");

    // Points into the static table, so it stays valid for the whole function and the lambda below.
    // It is still null after the loop when the name is unknown.
    const EditName* edit = nullptr;
    for (const EditName& e : kEdits)
        if (args[0] == e.name) edit = &e;
    if (edit == nullptr) return UsageError(kSetCommand, "cannot set '" + args[0] + "'");
    if (args.size() != edit->operands + 1)
        return UsageError(
            kSetCommand,
            std::string(edit->name) + (edit->operands == 2 ? " needs KEY VALUE" : " needs PATH"));
    // Empty for panel-name and model-name, whose key EditedFile works out later. The value is the
    // last argument in both forms: args[2] after a KEY, args[1] without one.
    const std::string key = edit->operands == 2 ? args[1] : std::string();
    const std::string value = args.back();
    if (edit->operands == 2 && key.find(':') == std::string::npos)
        return UsageError(kSetCommand, "KEY is written SECTION:NAME, not '" + key + "'");

    // Without --root the session keeps the root it has. The library's lines are then sent to
    // stderr, so that stdout carries only this command's result.
    if (!root.empty()) session.SetBoardRoot(root);
    session.SendLibraryOutputToStderr();
    // Shared by the trial and the real write, so that both make exactly the same edit. 1 means
    // done; the 0 after the switch would count as a refusal.
    const auto makeEdit = [&](SystemInfo& si) -> VAPI_BOOL {
        switch (edit->edit) {
            case Edit::kPanel:
                return si.IniUpdatePanelini(key.c_str(), value.c_str());
            case Edit::kModel:
                return si.IniUpdateCustomerini(key.c_str(), value.c_str());
            case Edit::kPanelName:
                return si.IniUpdatePanelName(value.c_str());
            case Edit::kModelName:
                return si.IniUpdateModelName(value.c_str());
        }
        return 0;
    };
    // Tried first: an edit after which the set would no longer start is
    // refused before a byte is written.
    if (!force) {
        session.EndFatalWithStatus();
        const FatalAfterEdit trial = TryEdit(session, projectId, makeEdit);
        // Only an edit that itself breaks the start-up is refused. If the start-up is fatal before
        // and after, the edit goes ahead with a warning, since it may be one step of a repair.
        if (trial.fatal && !trial.fatalBefore) {
            std::fprintf(session.Err(),
                         "systeminfo set: refused: after this edit the start-up would end "
                         "fatally (--force writes it all the same):\n");
            for (const std::string& said : trial.lines)
                std::fprintf(session.Err(), "%s\n", said.c_str());
            return kCheckFailed;
        }
        if (trial.fatal)
            for (const std::string& said : trial.lines)
                std::fprintf(session.Err(),
                             "systeminfo set: warning: the start-up ends fatally before and "
                             "after this edit: %s\n",
                             said.c_str());
    }
    // Repeated here because --force skips the block above.
    session.EndFatalWithStatus();
    // TryEdit leaves no service object behind, so the project id given to the trial's object is
    // gone and has to be set again before the edit selects its model INI.
    SystemInfo* si = SystemInfo::GetInstance();
    // What LoadIniFile would have read from flash at start-up.
    if (hasId) si->m_u16ProjectId = static_cast<U16>(projectId);

    // Attached only around the real edit, so g_written holds this edit's own bytes and nothing
    // else.
    files::SetWriteListener(NoteWrite);
    const VAPI_BOOL done = makeEdit(*si);
    files::SetWriteListener(nullptr);
    session.EndLibraryOutput();
    int status = kOk;
    bool changedSince = false;
    std::string file, editedKey;
    // RefusalCause may find nothing wrong with the files; the message then ends without a cause.
    if (done != 1) {
        const std::string cause = RefusalCause(*si, edit->edit);
        std::fprintf(session.Err(), "systeminfo set: the edit was refused%s%s\n",
                     cause.empty() ? "" : ": ", cause.c_str());
        status = kCheckFailed;
    } else if (!EditedFile(*si, edit->edit, key, &file, &editedKey)) {
        std::fprintf(session.Err(), "systeminfo set: cannot find the edited file again\n");
        status = kCheckFailed;
    } else {
        // The edit reports success also when the key was missing and nothing
        // was written; read the file back to tell.
        dictionary* d = ini::Load(file.c_str());
        // Points into the dictionary, so the comparison and the copy are made before it is freed.
        // otherHasKey keeps a missing key apart from one with an empty value, which other alone
        // could not do.
        const char* now = d != nullptr ? ini::GetString(d, editedKey.c_str(), nullptr) : nullptr;
        const bool written = now != nullptr && value == now;
        const std::string other = now != nullptr ? now : "";
        const bool otherHasKey = now != nullptr;
        if (d != nullptr) iniparser_freedict(d);
        const bool trailerValid = si->iniparser_CheckCS(file.c_str()) == 1;
        // Another edit may have replaced the file after this one wrote it:
        // the file no longer holds what this edit left there.
        std::string there;
        const auto mine = g_written.find(files::BoardPath(file.c_str()));
        // True when the value is not there, this edit did write the file, and the file can no
        // longer be read or holds other bytes. Example: this edit leaves "5" and another then
        // writes "7"; the bytes differ, so the message adds (now "7") and the status stays kOk.
        changedSince = !written && mine != g_written.end() &&
                       (!files::ReadRegularFile(files::BoardPath(file.c_str()),
                                                files::kMaxConfigFileSize, &there, nullptr) ||
                        there != mine->second);
        // Must come before the missing-key and not-written cases, which would otherwise blame this
        // edit for what a later one did.
        if (changedSince) {
            std::fprintf(session.Out(),
                         "%s: %s = \"%s\" was written; another edit has changed it since",
                         file.c_str(), editedKey.c_str(), value.c_str());
            if (otherHasKey)
                std::fprintf(session.Out(), " (now \"%s\")\n", other.c_str());
            else
                std::fprintf(session.Out(), "\n");
        } else if (!otherHasKey) {
            std::fprintf(session.Err(),
                         "systeminfo set: %s has no key %s; set changes only keys the file has\n",
                         file.c_str(), editedKey.c_str());
            status = kCheckFailed;
        } else if (!written) {
            std::fprintf(session.Err(), "systeminfo set: %s: %s was not written\n", file.c_str(),
                         editedKey.c_str());
            status = kCheckFailed;
        } else if (!trailerValid) {
            std::fprintf(session.Err(), "systeminfo set: %s: the checksum trailer does not match\n",
                         file.c_str());
            status = kCheckFailed;
        } else if (!session.Quiet()) {
            // Silent with -q, as configuration setters are.
            std::fprintf(session.Out(), "%s: %s = \"%s\", checksum trailer valid\n", file.c_str(),
                         editedKey.c_str(), value.c_str());
        }
    }
    std::fflush(session.Out());
    // Has to go before WarnOfLoss, which runs a start-up of its own and deletes the service object
    // that one leaves.
    delete si;
    // Only key edits whose value was found in place are checked further. A warning does not change
    // the status.
    if (status == kOk && !changedSince &&
        (edit->edit == Edit::kPanel || edit->edit == Edit::kModel))
        WarnOfLoss(session, root, projectId, file, editedKey);
    return status;
}

}  // namespace

// Leaves out the last field, which the read-only commands fill with kReadOnly, because this one
// writes to the tree.
const Command kSetCommand = {
    "set",
    "set [--root DIR] [--project-id N] [--force] panel KEY VALUE | model KEY VALUE | panel-name "
    "PATH | "
    "model-name PATH",
    "change one key of the panel or model INI, or which panel or model INI is named", SetMain,
    "  panel KEY VALUE    a key of the panel INI the model INI names (KEY: section:name)\n"
    "  model KEY VALUE    a key of the model INI sys.ini selects\n"
    "  panel-name PATH    which panel INI the model INI names\n"
    "  model-name PATH    which model INI sys.ini selects\n"
    "The key must exist already. The edited file gets a new checksum trailer; its\n"
    "backup under /CustomerBackup is left as it is. Prints the file and the value\n"
    "read back; exit status 1 when the edit was refused or did not take. A VALUE\n"
    "that starts with '-' follows '--'.\n"
    "The edit is tried first on a copy of the tree's view: when the start-up would\n"
    "then end fatally (and does not already), nothing is written, the lines at\n"
    "fault are printed as lint prints them and the exit status is 1; --force\n"
    "writes it all the same.\n"};

}  // namespace tool
