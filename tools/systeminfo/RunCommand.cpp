// systeminfo run: the start-up configuration against a board tree.
#include <cstdio>

#include "CommandLine.h"
#include "Output.h"
#include "SystemInfo.h"
#include "Tool.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace {

// The CommandLine keeps the addresses of these locals and fills them during Parse, so they must be
// declared before it and outlive it.
int RunMain(std::vector<std::string>& args) {
    std::string root, error;
    BoardAnswers answers;
    bool json = false;
    CommandLine line(kRunCommand);
    line.AddRoot(&root);
    line.AddJson(&json);
    line.AddBoardAnswers(&answers);
    // Parse returns -1 to go on. 0 is a finished command too (help was printed), hence the test
    // for >= 0 and not for nonzero.
    if (int status = line.Parse(args); status >= 0) return status;

    // The board has to be in place before RunStartUp, which works on it.
    if (!PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo run: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    sdkstub::Json calls;
    SystemInfo* si = RunStartUp(json, &calls);
    // A fatal error ends the process before this point, so the document is built with a null
    // signature and says "ok".
    if (json)
        std::fprintf(Out(), "%s\n", RunDocument(calls, nullptr, 0).dump(2).c_str());
    else
        PrintCallsText(Out(), calls);
    // Flushed first, so the report is out before the destructor runs.
    std::fflush(Out());
    delete si;
    return kOk;
}

}  // namespace

const Command kRunCommand = {
    "run",
    "run [--root DIR] [--json] [board answers]",
    "run the start-up configuration and print every SDK call",
    RunMain,
    "Prints one block per SDK call in order: the call, then its arguments\n"
    "indented, records as 'member = value' in record order. With --json, one\n"
    "document on stdout: {\"status\": \"ok\"|\"fatal\", \"calls\": [...], \"fatal\":\n"
    "null|{\"signature\": ..., \"line\": N}}. The library's own lines go to stderr.\n"
    "A fatal configuration error ends with status 2 after the calls made so far.\n"};

}  // namespace tool
