// A systeminfo command: its name, usage, help and main; the exit statuses
// and the reading of numbers every command line shares.
#pragma once

#include <string>
#include <vector>

namespace tool {

class Session;

struct Command {
    const char* name;
    const char* usage;    // "run [--root DIR] [--json]"
    const char* summary;  // one line
    int (*main)(Session& session, std::vector<std::string>& args);
    const char* details = nullptr;  // further lines of --help, or null
    // The command never changes the tree: it runs with the library's writer
    // in its dry run, and what the set would repair is said, not done.
    bool readOnly = false;
};
constexpr bool kReadOnly = true;

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCheckFailed = 1;
constexpr int kFatalOrUsage = 2;

// Usage error: one line of reason and the command's usage on stderr.
int UsageError(const Command& cmd, const std::string& reason);

// Parses a number in the INI syntax (decimal, 0x hexadecimal); false when the
// text is not one or lies outside [min, max].
bool ParseNumber(const std::string& text, long min, long max, long* out);

// One per command, each in its own <Name>Command.cpp; listed in cli/main.cpp.
// serve's is systeminfo-serve's (serve/); the tool's starts that program.
extern const Command kRunCommand;
extern const Command kCheckCommand;
extern const Command kCrcCommand;
extern const Command kSetCommand;
extern const Command kTunersCommand;
extern const Command kDiffCommand;
extern const Command kParamCommand;
extern const Command kLintCommand;
extern const Command kReportCommand;
extern const Command kShowCommand;
extern const Command kGetCommand;
extern const Command kKeysCommand;
extern const Command kUsbCommand;
extern const Command kServeCommand;
extern const Command kServeLauncher;

}  // namespace tool
