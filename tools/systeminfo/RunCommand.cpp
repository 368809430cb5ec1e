// systeminfo run: the start-up configuration against a board tree.
#include <cstdio>

#include "Output.h"
#include "SystemInfo.h"
#include "Tool.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace {

int RunMain(std::vector<std::string>& args) {
    std::string root, error;
    TakeOption(args, "--root", &root, &error);
    bool json = TakeFlag(args, "--json");
    if (!error.empty()) return UsageError(kRunCommand, error);
    if (!args.empty()) return UsageError(kRunCommand, "unexpected argument '" + args[0] + "'");

    if (!root.empty()) SetBoardRoot(root);
    if (json) SendLibraryOutputToStderr();
    EndFatalWithCallLog(json);

    SystemInfo* si = SystemInfo::GetInstance();
    si->PreSetSystemInfo();
    si->SetSystemInfo();
    std::fflush(stdout);

    sdkstub::Json calls = sdkstub::CallsToJson();
    if (json)
        std::fprintf(Out(), "%s\n", RunDocument(calls, nullptr, 0).dump(2).c_str());
    else
        PrintCallsText(Out(), calls);
    delete si;
    return kOk;
}

}  // namespace

const Command kRunCommand = {
    "run", "run [--root DIR] [--json]",
    "run the start-up configuration and print every SDK call", RunMain};

}  // namespace tool
