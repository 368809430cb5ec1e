// systeminfo lint: every silent loss of a board tree, as file:line findings.
#include <algorithm>
#include <cstdio>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "lint/Lint.h"
#include "session/Session.h"

namespace tool {
namespace {

// Prepares the board, runs the start-up once under the watch, then derives the findings from that
// run and from the files, and prints them sorted.
int LintMain(Session& session, std::vector<std::string>& args) {
    std::string root, error;
    BoardAnswers answers;
    bool json = false, notes = false, werror = false;
    CommandLine line(kLintCommand, session);
    line.AddRoot(&root);
    line.AddJson(&json);
    line.App().add_flag("-v,--notes", notes, "also print the notes");
    line.App().add_flag("--werror", werror, "warnings fail too (exit status 1)");
    line.AddBoardAnswers(&answers);
    // Zero or more is a finished exit status; a negative value lets the command go on.
    if (int status = line.Parse(args); status >= 0) return status;
    if (!session.PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo lint: %s\n", error.c_str());
        return kFatalOrUsage;
    }

    const std::string userRoot = session.UserRoot();
    // Shared by the two checks: CheckFiles() fills it with the INI files it reads, and
    // CheckReads() gets it afterwards, so their order matters.
    std::map<std::string, lint::IniText> texts;
    std::vector<lint::Finding> findings;
    // Comes before both checks because each interprets its findings by what this run loaded, read
    // or stopped at.
    const lint::Run run = lint::WatchStartUp(session.Watch());
    // Kept off stdout, which carries only the findings or the JSON document.
    for (const std::string& said : run.wouldRepair)
        std::fprintf(session.Err(), "%s\n", said.c_str());
    lint::CheckFiles(userRoot, run, texts, &findings);
    lint::CheckReads(run, texts, &findings);
    std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });

    // The text names files as the user named the tree; the document names
    // board paths, as every document does.
    const std::string shown = root.empty() || root == "/"
                                  ? std::string()
                                  : (root.back() == '/' ? root.substr(0, root.size() - 1) : root);
    // Collected over every finding, whether or not it is printed, so the exit status does not
    // depend on the output format.
    bool anyError = false, anyWarning = false;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const lint::Finding& f : findings) {
        anyError = anyError || f.severity == lint::Severity::kError;
        anyWarning = anyWarning || f.severity == lint::Severity::kWarning;
        // Board paths begin with a slash, so the prefix must not end in one: root "board/" gives
        // "board/config/sys.ini". An empty root or "/" leaves the board path as it is.
        const std::string file = shown + f.file;
        if (json) {
            // A finding without a key gets null here, not an empty string.
            list.push_back(
                {{"file", f.file},
                 {"line", f.line},
                 {"severity", lint::SeverityName(f.severity)},
                 {"kind", f.kind},
                 {"key", f.key.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.key)},
                 {"message", f.message}});
        } else if (notes || f.severity != lint::Severity::kNote) {
            std::printf("%s:%d: %s: %s\n", file.c_str(), f.line, lint::SeverityName(f.severity),
                        f.message.c_str());
        }
    }
    // The list was created as an array, so a tree without findings prints [].
    if (json) std::printf("%s\n", JsonText(list, 2).c_str());
    // The findings leave the buffer before the library's instance is torn down.
    std::fflush(stdout);
    // CheckFiles() works through this same instance, so it can only be deleted once the checks are
    // over.
    delete SystemInfo::GetInstance();
    // The condition is evaluated as a whole before the "?": a lone warning gives kOk, and
    // kCheckFailed with --werror.
    return anyError || (werror && anyWarning) ? kCheckFailed : kOk;
}

}  // namespace

const Command kLintCommand = {
    "lint",
    "lint [--root DIR] [--notes] [--werror] [--json] [board answers]",
    "report values cut to their member, unknown and missing keys, unloadable or unsigned files",
    LintMain,
    "Runs the start-up configuration against the tree as the set would, watching\n"
    "every key each step reads, and reads the tree's INI files. One line per\n"
    "finding, 'file:line: severity: message' (notes only with --notes):\n"
    "  error    a fatal configuration error, a line too long for iniparser (the\n"
    "           file does not load), a file without a valid checksum trailer\n"
    "  warning  a value the step stores with loss (too wide for its member, not a\n"
    "           number, a boolean the reader does not know), a key no step reads\n"
    "           that is close to a missing key a step does read or that a step\n"
    "           reads in another section, a backup that differs from its file\n"
    "  note     a missing key and the default or fallback it takes, a key no step\n"
    "           reads on this configuration\n"
    "Keys of the module files are read by other components and are not checked.\n"
    "With --json, one JSON array of {file, line, severity, kind, key, message},\n"
    "notes included, each file a board path (/config/sys.ini). Exit status 1\n"
    "when there is an error (or, with --werror, a warning). The tree is not\n"
    "changed.\n",
    kReadOnly};

}  // namespace tool
