// systeminfo usb: the picture-quality update from a USB stick, with a folder
// standing for the stick.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "IniAccess.h"
#include "IniReader.h"
#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonStream.h"
#include "commands/StartUpTrial.h"
#include "integrity/Integrity.h"
#include "lint/Lint.h"
#include "session/Session.h"
#include "session/StickStandIn.h"

namespace tool {
namespace {

using Json = sdkstub::Json;

// What each rewrite during the update left, by real path: sizes and hashes
// of the bytes, enough to tell a copy of the stick's file.
std::map<std::string, std::set<std::pair<size_t, size_t>>> g_written;
std::pair<size_t, size_t> Print(const std::string& bytes) {
    return {bytes.size(), std::hash<std::string>()(bytes)};
}
void NoteWrite(const std::string& realPath, const std::string& bytes) {
    g_written[realPath].insert(Print(bytes));
}

struct Outcome {
    std::string name, found, status, to, reason;
    std::vector<std::string> others;
};

std::string ModelValue(dictionary* model, const char* key) {
    const char* v = model != nullptr ? ini::GetString(model, key, nullptr) : nullptr;
    return v != nullptr ? v : "";
}

// The model INI sys.ini selects, loaded quietly ("" and null when none).
dictionary* LoadModel(SystemInfo& si) {
    dictionary* sys = ini::ReadFile(files::BoardFile("/config/sys.ini"), false, nullptr).dict;
    if (sys == nullptr) return nullptr;
    char name[64] = {};
    const bool ok = si.GetModelName(sys, name, sizeof name) == 1;
    iniparser_freedict(sys);
    return ok ? ini::ReadFile(files::BoardFile(name), false, nullptr).dict : nullptr;
}

bool IsIni(const integrity::UsbFile& f) {
    const std::string name = f.name;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0;
}

// Its values go into the panel INI; the file itself is not copied.
bool IsGammaIni(const integrity::UsbFile& f) {
    return f.modelKey == nullptr && f.folder == nullptr;
}

// Copied into a folder under its own name (not onto a file the model names).
bool InFolder(const integrity::UsbFile& f) { return f.folder != nullptr || !IsIni(f); }

// Where a file of the stick goes: a board path; for the gamma INI, the panel
// INI its channels go into.
std::string Destination(const integrity::UsbFile& f, dictionary* model) {
    if (IsGammaIni(f)) return ModelValue(model, "panel:m_pPanelName");
    if (!InFolder(f)) return ModelValue(model, f.modelKey);
    const std::string folder = f.folder != nullptr ? f.folder : ModelValue(model, f.modelKey);
    return folder.empty() ? std::string() : folder + "/" + f.name;
}

// Shown without the doubled "/" a folder ending in "/" gives.
std::string Shown(std::string path) {
    for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at))
        path.erase(at, 1);
    return path;
}

// Why the update would not take this file of the stick ("" when nothing
// in the file stops it); *bytes gets the file.
std::string Refusal(const integrity::UsbFile& f, const std::string& real, std::string* bytes,
                    bool* unread) {
    std::string error;
    if (!files::ReadRegularFile(real, files::kMaxConfigFileSize, bytes, &error)) {
        // One that could not be opened or read (not one over the cap, or not
        // a regular file): no evidence either way.
        *unread = error.rfind("cannot ", 0) == 0 &&
                  error.find(": larger than " + std::to_string(files::kMaxConfigFileSize)) ==
                      std::string::npos;
        // The path is the stick folder's: the line names the file already.
        const std::string named = "cannot open " + real + ": ";
        if (error.compare(0, named.size(), named) == 0) error.erase(0, named.size());
        return error;
    }
    if (!IsIni(f)) return std::string();
    // The bytes read above: a second read could fail where the first did not.
    ini::Reading r = ini::Parse(bytes->data(), bytes->size(), false);
    if (r.dict != nullptr) {
        iniparser_freedict(r.dict);
        return std::string();
    }
    std::string why = "it does not parse";
    if (!r.problems.empty())
        why = r.problems[0].what + " at line " + std::to_string(r.problems[0].line);
    return "does not load (" + why + ")";
}

// Whether the panel INI (a board path) now holds each gamma channel the
// stick's gamma INI has. When the panel cannot be read here, *unread says so
// and the answer is yes: the update's own lines tell.
bool GammaTaken(const std::string& stickBytes, const std::string& panel, std::string* unread) {
    ini::Reading stick = ini::Parse(stickBytes.data(), stickBytes.size(), false);
    if (stick.dict == nullptr) return true;  // refused before, with its reason
    ini::Reading now = panel.empty()
                           ? ini::Reading()
                           : ini::ReadFile(files::BoardFile(panel.c_str()), false, nullptr);
    bool all = true;
    if (now.dict == nullptr) {
        *unread =
            "the panel INI cannot be read for the report: the gamma channels are not "
            "compared";
    } else {
        for (const char* key : integrity::kUsbGammaKeys) {
            const char* want = ini::GetString(stick.dict, key, nullptr);
            const char* has = ini::GetString(now.dict, key, nullptr);
            if (want != nullptr && (has == nullptr || std::strcmp(want, has) != 0)) all = false;
        }
        iniparser_freedict(now.dict);
    }
    iniparser_freedict(stick.dict);
    return all;
}

int UsbMain(Session& session, std::vector<std::string>& args) {
    std::string root, stick, error;
    bool json = false;
    CommandLine line(kUsbCommand, session);
    line.AddRoot(&root);
    line.AddJson(&json);
    line.App()
        .add_option("-s,--stick", stick, "the folder that stands for the stick")
        ->type_name("FOLDER")
        ->required();
    line.Check([&] {
        struct stat st;
        return stat(stick.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                   ? std::string()
                   : "the stick folder '" + stick + "' is not a folder";
    });
    if (int status = line.Parse(args); status >= 0) return status;

    if (!root.empty()) session.SetBoardRoot(root);
    const std::vector<integrity::UsbFile>& files = integrity::UsbUpdateFiles();
    std::vector<std::string> asked;
    for (const integrity::UsbFile& f : files) asked.push_back(f.name);
    StickStandIn standIn;
    if (!standIn.Install(stick, files::BoardPath(integrity::kUsbDevice), asked, &error)) {
        std::fprintf(stderr, "systeminfo usb: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    session.OnFatalEnd([&] { standIn.Remove(); });
    session.SendLibraryOutputToStderr();
    session.EndFatal(json);

    SystemInfo* si = SystemInfo::GetInstance();
    dictionary* model = LoadModel(*si);
    // The update reads the model INI itself; without it here, where each
    // file goes is not known to this report.
    if (model == nullptr)
        std::fprintf(stderr,
                     "systeminfo usb: the model INI cannot be read for the report: where "
                     "each file goes is not shown\n");
    std::vector<Outcome> outcomes;
    // The destinations as they were (when there were any): a copy that
    // changes nothing is taken too.
    std::vector<std::optional<std::string>> before(files.size());
    std::vector<std::string> stickBytes(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        Outcome o;
        o.name = files[i].name;
        o.found = standIn.Names()[i].found;
        o.others = standIn.Names()[i].others;
        o.to = Destination(files[i], model);
        if (!o.found.empty()) {
            bool unread = false;
            o.reason = Refusal(files[i], stick + "/" + o.found, &stickBytes[i], &unread);
            // The update reads the stick itself: what became of the file is
            // told by its writes, not by this read.
            if (unread) {
                std::fprintf(stderr, "systeminfo usb: %s cannot be read for the report: %s\n",
                             o.found.c_str(), o.reason.c_str());
                o.reason.clear();
            }
        }
        std::string was;
        if (!o.to.empty() && files::ReadRegularFile(files::BoardFile(o.to.c_str()),
                                                    files::kMaxConfigFileSize, &was, nullptr))
            before[i] = was;
        outcomes.push_back(o);
    }
    if (model != nullptr) iniparser_freedict(model);

    files::SetWriteListener(NoteWrite);
    const VAPI_BOOL result = si->UpdatePQParameterViaUsbKey();
    files::SetWriteListener(nullptr);
    session.EndLibraryOutput();
    delete si;
    const bool mounted = standIn.WasMounted();

    for (size_t i = 0; i < files.size(); ++i) {
        Outcome& o = outcomes[i];
        if (o.found.empty()) {
            o.status = "missing";
        } else if (!mounted) {
            o.status = "not read";
            o.reason = "the stick was not mounted";
        } else if (!o.reason.empty()) {
            o.status = "refused";
        } else if (IsGammaIni(files[i])) {
            std::string unread;
            const bool taken = GammaTaken(stickBytes[i], o.to, &unread);
            if (!unread.empty()) std::fprintf(stderr, "systeminfo usb: %s\n", unread.c_str());
            o.status = taken ? "taken" : "refused";
            if (!taken) o.reason = "not written (the library's lines say why)";
        } else {
            // The library's copy names the destination as it composes it.
            std::string dest = files::BoardPath(o.to.c_str());
            if (InFolder(files[i])) {
                const std::string folder = o.to.substr(0, o.to.size() - o.name.size() - 1);
                dest = files::BoardPath(folder.c_str()) + "/" + o.name;
            }
            const auto w = g_written.find(dest);
            // DLC and colour-matrix INIs are written signed.
            const std::string taken =
                InFolder(files[i]) ? stickBytes[i] : integrity::UsbTakenOver(stickBytes[i]);
            const bool copied =
                (w != g_written.end() && w->second.count(Print(taken))) || before[i] == taken;
            o.status = copied ? "taken" : "refused";
            if (!copied) o.reason = "not copied (the library's lines say why)";
        }
    }

    // What the next start-up would do with the tree the update left.
    const lint::Run next = DryStartUp(session, 0);
    std::vector<std::string> fatal;
    const std::string tree = session.UserRoot() == "/" ? std::string() : session.UserRoot();
    if (next.fatal) fatal = FatalLines(next, tree, tree);

    std::FILE* out = session.Out();
    if (json) {
        Json list = Json::array();
        for (const Outcome& o : outcomes) {
            Json others = Json::array();
            for (const std::string& e : o.others) others.push_back(e);
            list.push_back({{"name", o.name},
                            {"found", o.found.empty() ? Json() : Json(o.found)},
                            {"status", o.status},
                            {"to", o.to.empty() ? Json() : Json(Shown(o.to))},
                            {"reason", o.reason.empty() ? Json() : Json(o.reason)},
                            {"others", others}});
        }
        Json repairs = Json::array();
        for (const std::string& s : next.wouldRepair) repairs.push_back(s);
        Json fatalLines = Json::array();
        for (const std::string& s : fatal) fatalLines.push_back(s);
        const Json doc = {
            {"stick", stick},
            {"mounted", mounted},
            {"files", list},
            {"result", result},
            {"startUp", {{"wouldRepair", repairs}, {"fatal", next.fatal ? fatalLines : Json()}}}};
        WriteJson(out, doc);
        std::fputc('\n', out);
    } else {
        for (const Outcome& o : outcomes) {
            std::fprintf(out, "%-8s %s", o.status.c_str(), o.name.c_str());
            if (!o.found.empty() && o.found != o.name)
                std::fprintf(out, " (on the stick: %s)", o.found.c_str());
            if (o.status == "taken" && !o.to.empty())
                std::fprintf(
                    out, " -> %s%s", Shown(o.to).c_str(),
                    IsGammaIni(files[&o - outcomes.data()]) ? " (its gamma_table_0 channels)" : "");
            if (!o.reason.empty()) std::fprintf(out, ": %s", o.reason.c_str());
            for (const std::string& e : o.others)
                std::fprintf(out, "; %s left aside (FAT holds one name in any case)", e.c_str());
            std::fputc('\n', out);
        }
        std::fprintf(out, "result: %d (%s)\n", result,
                     result == 1 ? "the stick's files were taken over"
                     : !mounted  ? "no stick was mounted"
                                 : "not every file the stick brought was taken over");
        for (const std::string& s : next.wouldRepair) std::fprintf(out, "%s\n", s.c_str());
        if (next.fatal) {
            std::fprintf(out, "the start-up would end fatally:\n");
            for (const std::string& s : fatal) std::fprintf(out, "%s\n", s.c_str());
        } else if (next.wouldRepair.empty()) {
            std::fprintf(out, "the start-up would repair nothing\n");
        }
    }
    std::fflush(out);
    return result == 1 && !next.fatal ? kOk : kCheckFailed;
}

}  // namespace

const Command kUsbCommand = {
    "usb", "usb [--root DIR] --stick FOLDER [--json]",
    "run the picture-quality update from a USB stick, a folder standing for the stick", UsbMain,
    "Runs the library's update from a USB stick against the tree, with FOLDER as\n"
    "the stick: stand-ins for mount and umount (first on the PATH of the commands\n"
    "the library runs) make a mount of /dev/sda1 copy the folder's view onto the\n"
    "mount point /Customer/UpdatePQSetting, which the mount listing then names;\n"
    "nothing is mounted for real, and FOLDER is only read. Names are looked up as\n"
    "on the stick's FAT file system: in any case (DLC.INI is DLC.ini). The tree\n"
    "is written: this is the update.\n"
    "Prints one line per file the update takes, in its order: taken (and where\n"
    "to), refused (and why: an INI that does not load, a file over the 64 MiB\n"
    "cap, ...) or missing; then the update's result and what the next start-up\n"
    "would do (the start-up check in a dry run, as run says it). With --json, one\n"
    "document: {\"stick\", \"mounted\", \"files\": [{\"name\", \"found\", \"status\",\n"
    "\"to\", \"reason\", \"others\"}], \"result\", \"startUp\": {\"wouldRepair\": [...],\n"
    "\"fatal\": null|[...]}}. Exit status 0 when the result is 1 and the tree\n"
    "starts, 1 otherwise, 2 on a fatal configuration error or a usage error.\n"};

}  // namespace tool
