// Shared pieces of the systeminfo commands.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // "run [--root DIR] [--json]"
    const char* summary;  // one line
    int (*main)(std::vector<std::string>& args);
};

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCheckFailed = 1;
constexpr int kFatalOrUsage = 2;

// Usage error: one line of reason and the command's usage on stderr.
int UsageError(const Command& cmd, const std::string& reason);

// Removes "--name VALUE" from args; false with value untouched when absent.
// A missing VALUE is reported through *error.
bool TakeOption(std::vector<std::string>& args, const char* name, std::string* value,
                std::string* error);
// Removes "--name" from args; whether it was there.
bool TakeFlag(std::vector<std::string>& args, const char* name);

// Points the library at a board tree (sets SYSTEMINFO_ROOT).
void SetBoardRoot(const std::string& dir);

// From here on the library's stdout lines go to stderr and Out() is the real
// stdout, so that a JSON document stands alone on stdout.
void SendLibraryOutputToStderr();
std::FILE* Out();

// How a fatal configuration error ends a command: with the JSON document of
// the calls so far (when json), or the text listing, then exit status 2.
void EndFatalWithCallLog(bool json);

// One per command, each in its own <Name>Command.cpp; listed in main.cpp.
extern const Command kRunCommand;

}  // namespace tool
