/*
 * Holds the argument helpers, which remove what they recognise from the vector, and the
 * process-wide output state. SendLibraryOutputToStderr changes the stream that Out() returns, and
 * the fatal handler asks Out() when it runs, so the two may be set up in either order.
 */
#include "Tool.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Output.h"
#include "SystemInfoFatal.h"
#include "sdkstub/Recorder.h"

namespace tool {
namespace {

std::FILE* g_out = stdout;
bool g_fatalJson = false;

// _Exit neither flushes streams nor runs destructors, so both flushes are needed or buffered
// output would be lost.
void OnFatal(const char* signature, int line) {
    std::fflush(stdout);
    if (g_fatalJson) {
        std::fprintf(Out(), "%s\n", RunDocument(sdkstub::CallsToJson(), signature, line).dump(2).c_str());
    } else {
        PrintCallsText(Out(), sdkstub::CallsToJson());
    }
    std::fflush(Out());
    std::_Exit(kFatalOrUsage);
}

}  // namespace

int UsageError(const Command& cmd, const std::string& reason) {
    std::fprintf(stderr, "systeminfo %s: %s\nusage: systeminfo %s\n", cmd.name, reason.c_str(),
                 cmd.usage);
    return kFatalOrUsage;
}

bool TakeOption(std::vector<std::string>& args, const char* name, std::string* value,
                std::string* error) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    // false also covers a missing value, so callers must look at *error to tell it from an absent
    // option.
    if (it + 1 == args.end()) {
        *error = std::string(name) + " needs a value";
        args.erase(it);
        return false;
    }
    *value = *(it + 1);
    args.erase(it, it + 2);
    return true;
}

bool TakeFlag(std::vector<std::string>& args, const char* name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

void SetBoardRoot(const std::string& dir) {
    char resolved[PATH_MAX];
    // An absolute path keeps its meaning if the working directory changes. A path that cannot be
    // resolved is passed on as given.
    const char* root = realpath(dir.c_str(), resolved) != nullptr ? resolved : dir.c_str();
    setenv("SYSTEMINFO_ROOT", root, 1);
}

void SendLibraryOutputToStderr() {
    // Text still buffered would otherwise come out on stderr after the switch.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved < 0) return;
    g_out = fdopen(saved, "w");
    if (g_out == nullptr) {
        g_out = stdout;
        close(saved);
        return;
    }
    // Done last, once g_out has its own descriptor; if dup or fdopen fails, stdout stays as it
    // was.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

std::FILE* Out() { return g_out; }

void EndFatalWithCallLog(bool json) {
    g_fatalJson = json;
    SystemInfo_SetFatalHandler(OnFatal);
}

}  // namespace tool
