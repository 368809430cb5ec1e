// systeminfo report: one self-contained HTML page of what the SDK receives
// from a board tree, the curves drawn as plots.
//
// Each tree is configured in a child run of this program ("report
// --records"), so that the page shows what the set will use and a second tree
// can be configured afresh for --diff; a fatal configuration error ends only
// the child, and the page shows it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "report/ReportPage.h"
#include "sdkstub/Recorder.h"
#include "session/ChildRun.h"
#include "session/Explain.h"
#include "session/Session.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

const char* Name(const char* text) { return text != nullptr ? text : ""; }

// The child's side: run the configuration and print what the page needs.
int PrintRecords(Session& session, const std::string& root, const BoardAnswers& answers) {
    std::string error;
    if (!session.PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo report: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    SystemInfo* si = session.RunStartUp(true);  // a fatal error prints the calls so far
    const sdkstub::Json calls = session.CallLogJson();
    Json doc = RunDocument(calls, nullptr, 0);
    // Where each record member came from, as run --explain says it.
    const std::vector<WatchedRead> reads = session.Watch().Reads();
    Json sources = ExplainSources(calls, reads);
    for (size_t i = 0; i < doc["calls"].size() && i < sources.size(); ++i)
        doc["calls"][i]["sources"] = sources[i];
    doc["tuners"] = si->GetTunerModeTable();
    doc["names"] = Json{{"board", Name(si->GetBoardName())}};
    std::fprintf(session.Out(), "%s\n", JsonText(doc).c_str());
    std::fflush(session.Out());
    delete si;
    return kOk;
}

bool Configure(ReportTree* tree, const BoardAnswers& answers, std::string* error) {
    std::vector<std::string> args = {"report", "--records", "--root", tree->root};
    args.insert(args.end(), answers.asArgs.begin(), answers.asArgs.end());
    ChildResult child;
    if (!RunTool(args, &child, error)) return false;
    tree->records = Json::parse(child.out, nullptr, false);
    tree->libraryOutput = child.err;
    PassOnWouldRepair(child.err, stderr);
    const Json& d = tree->records;
    if (d.is_discarded() || !d.is_object() || !d.contains("status") || !d.contains("calls") ||
        !d["calls"].is_array()) {
        *error = child.err + "the run on " + tree->root + " printed no records (status " +
                 std::to_string(child.status) + ")";
        return false;
    }
    return true;
}

// Replaces path only once the whole page is written and flushed, through a
// temporary file of a unique name created beside it (never an existing file
// or a link someone placed there).
bool WritePage(const std::string& path, const std::string& page, std::string* error) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < page.size();) {
        const ssize_t n = write(fd, page.data() + done, page.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    const int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

int ReportMain(Session& session, std::vector<std::string>& args) {
    std::string root, diff, output, error;
    BoardAnswers answers;
    bool records = false;
    CommandLine line(kReportCommand, session);
    line.AddRoot(&root);
    line.App()
        .add_option("--diff", diff, "a second tree, drawn over the first")
        ->type_name("DIR_B");
    line.App()
        .add_option("-o,--output", output, "the page's file (default or -: stdout)")
        ->type_name("FILE.html");
    line.App().add_flag("--records", records, "print one tree's records as JSON instead");
    line.AddBoardAnswers(&answers);
    if (int status = line.Parse(args); status >= 0) return status;
    const bool compare = line.App().count("--diff") > 0;
    // "-o -" is stdout, as the default is.
    const bool toFile = line.App().count("--output") > 0 && output != "-";
    if (records && (compare || toFile))
        return UsageError(kReportCommand, "--records prints one tree's records and no page");
    if (toFile && output.empty()) return UsageError(kReportCommand, "-o needs a file name");
    if (records) return PrintRecords(session, root, answers);

    ReportTree a, b;
    a.root = root.empty() ? "/" : root;
    b.root = diff;
    if (compare && !std::filesystem::is_directory(b.root))
        return UsageError(kReportCommand, "no board tree at '" + b.root + "'");
    for (ReportTree* t : {&a, &b}) {
        if (t == &b && !compare) continue;
        if (!Configure(t, answers, &error)) {
            std::fprintf(stderr, "systeminfo report: %s\n", error.c_str());
            return kFatalOrUsage;
        }
    }
    const std::string page = RenderReportPage(a, compare ? &b : nullptr);
    if (toFile) {
        if (!WritePage(output, page, &error)) {
            std::fprintf(stderr, "systeminfo report: %s\n", error.c_str());
            return kFatalOrUsage;
        }
    } else {
        std::fwrite(page.data(), 1, page.size(), stdout);
        std::fflush(stdout);
    }
    bool fatal = false;
    for (const ReportTree* t : {&a, &b}) {
        if ((t == &b && !compare) || t->records["status"] == "ok") continue;
        std::fprintf(stderr,
                     "systeminfo report: the configuration of %s ends with a fatal error (shown at "
                     "the top of the page)\n",
                     t->root.c_str());
        fatal = true;
    }
    return fatal ? kFatalOrUsage : kOk;
}

}  // namespace

const Command kReportCommand = {
    "report",
    "report [--root DIR] [--diff DIR_B] [-o FILE.html] [board answers]",
    "write an HTML page of the panel, curves and tables the SDK receives",
    ReportMain,
    "Runs the start-up configuration and builds the page from the records the SDK\n"
    "receives: the panel and board summary, plots of the gamma tables, the DLC\n"
    "curves, the picture-mode curves and the volume curve, the PC mode table, the\n"
    "tuner mode table and the EDID of each port. The page is self-contained (inline\n"
    "SVG and style, no scripts, nothing fetched). It goes to stdout, or to FILE\n"
    "with -o (replaced only once complete). --diff DIR_B draws the curves of a\n"
    "second tree over the first (dashed) and sets its values beside the first's;\n"
    "the board answers apply to both trees.\n"
    "A fatal configuration error is shown at the top of the page, with what the SDK\n"
    "received before it; the page is still written and the exit status is 2.\n"
    "--records prints the records of one tree as JSON instead (the run document of\n"
    "'run --json --explain', with \"tuners\" and \"names\" added). Each table value and\n"
    "curve shows its source: the file and line of its key, or \"default\".\n"
    "Each tree runs in a child; those of a cross-built tool run under\n"
    "the emulator its build was configured with, when that is on the PATH;\n"
    "SYSTEMINFO_EMULATOR names another command to run them with (empty: none).\n",
    kReadOnly};

}  // namespace tool
