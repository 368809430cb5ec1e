// systeminfo run: the start-up configuration against a board tree.
#include <cstdio>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonStream.h"
#include "cli/Output.h"
#include "sdkstub/Recorder.h"
#include "session/Explain.h"
#include "session/Session.h"

namespace tool {
namespace {

// Anything Parse returns at or above 0 ends the command with that status; a negative result means
// carry on. The start-up runs before any output is written, because the call list and the sources
// are both filled by it.
int RunMain(Session& session, std::vector<std::string>& args) {
    std::string root, error;
    BoardAnswers answers;
    bool json = false, explain = false;
    CommandLine line(kRunCommand, session);
    line.AddRoot(&root);
    line.AddJson(&json);
    line.App().add_flag("-e,--explain", explain,
                        "name the source of each record member: file, line and key, or default");
    line.AddBoardAnswers(&answers);
    if (int status = line.Parse(args); status >= 0) return status;

    if (!session.PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo run: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    // RunStartUp hands over the service object, and this function deletes it once the report is
    // out.
    SystemInfo* si = session.RunStartUp(json);
    // The log is written as it is walked; only --explain builds it as JSON,
    // to match members with the keys read.
    sdkstub::Json sources;
    // Needs the finished start-up: it matches the logged calls with the key reads that were
    // watched. Without --explain, sources stays null and the printers get a null pointer instead,
    // so they can tell "not asked for" from "no source known".
    if (explain) sources = ExplainSources(session.CallLogJson(), session.Watch().Reads());
    // A reference to the recorder's own list, not a copy, so nothing may record further calls
    // while it is printed.
    const std::vector<sdkstub::Call>& calls = sdkstub::Calls();
    if (json) {
        // Beside each call's arguments: {member: source} per record argument.
        WriteRunDocument(session.Out(), calls, session.OverlayPaths(), nullptr, 0, nullptr,
                         explain ? &sources : nullptr);
    } else {
        PrintCallsText(session.Out(), calls, session.OverlayPaths(), explain ? &sources : nullptr);
    }
    std::fflush(session.Out());
    delete si;
    // Only a start-up that returned gets here, which is why the document above is given no fatal
    // details. A fatal one ends with status 2, as the help text says.
    return kOk;
}

}  // namespace

const Command kRunCommand = {
    "run",
    "run [--root DIR] [--json] [--explain] [board answers]",
    "run the start-up configuration and print every SDK call",
    RunMain,
    "Prints one block per SDK call in order: the call, then its arguments\n"
    "indented, records as 'member = value' in record order. With --json, one\n"
    "document on stdout: {\"status\": \"ok\"|\"fatal\", \"calls\": [...], \"fatal\":\n"
    "null|{\"signature\": ..., \"line\": N}}. The library's own lines go to stderr.\n"
    "A fatal configuration error ends with status 2 after the calls made so far,\n"
    "and a line naming the file and key the failing step was reading (in \"fatal\"\n"
    "as \"file\" and \"key\" with --json).\n"
    "--explain follows each record member with its source: the file, line, key and\n"
    "written text it came from (and the member's bits where the value was cut), or\n"
    "the default or fallback the step took and why; with --json, each call gets\n"
    "\"sources\": per argument, null or {member: {\"file\", \"line\", \"key\",\n"
    "\"written\"[, \"bits\"][, \"width\"]} | {\"default\": why} | {\"fallback\": why} |\n"
    "null}: \"bits\", the member's, where the step notes them; \"width\" too when\n"
    "the value written does not fit them.\n"
    "A member takes the source of the last key of its name read before the call.\n",
    kReadOnly};

}  // namespace tool
