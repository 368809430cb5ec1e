// systeminfo: the configuration service against a board tree on a PC.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "cli/Command.h"
#include "session/Session.h"

namespace {

// Looks up the first argument in this table by exact name and runs the matching command. The
// global help and version forms are answered in main itself, and "help CMD" is turned into that
// command's --help before the lookup. The command found gets a new Session and the arguments after
// its name, and what it returns becomes the exit status. The usage text walks the same table in
// order, so one entry makes a command both callable and listed.
const tool::Command* const kCommands[] = {
    &tool::kRunCommand,    &tool::kCheckCommand,  &tool::kCrcCommand,  &tool::kParamCommand,
    &tool::kSetCommand,    &tool::kTunersCommand, &tool::kDiffCommand, &tool::kLintCommand,
    &tool::kReportCommand, &tool::kShowCommand,   &tool::kGetCommand,  &tool::kKeysCommand,
    &tool::kUsbCommand,
#ifdef SYSTEMINFO_SERVE
    &tool::kServeLauncher,
#endif
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: systeminfo COMMAND [OPTIONS]\n\ncommands:\n");
    for (const tool::Command* c : kCommands) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
    std::fprintf(out,
                 "\nEvery command takes -h (--help) and -q (--quiet: no library lines on\n"
                 "stderr), and all but diff (which names its two trees) and keys (which reads\n"
                 "none) take -r (--root) DIR, the board tree (default: the environment\n"
                 "variable SYSTEMINFO_ROOT, else /);\n"
                 "systeminfo COMMAND --help (or systeminfo help COMMAND) shows its options;\n"
                 "systeminfo --version its version. The library's own lines go to stderr.\n"
                 "'--' ends the options: what follows is taken as plain arguments.\n"
                 "Exit status: 0 done, 1 a check failed, 2 a fatal configuration error or a\n"
                 "usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "systeminfo: no command given\n");
        PrintUsage(stderr);
        return tool::kFatalOrUsage;
    }
    std::string name = argv[1];
    // Help that was asked for goes to stdout with status 0; a missing or unknown command prints
    // the same text to stderr and fails.
    if (name == "--help" || name == "-h" || (name == "help" && argc == 2)) {
        PrintUsage(stdout);
        return tool::kOk;
    }
    if (name == "--version") {
        std::printf("systeminfo %s\n", SYSTEMINFO_VERSION);
        return tool::kOk;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // "help CMD" is "CMD --help".
    if (name == "help" && argc > 2) {
        // Words after CMD are dropped: "help crc check" runs as "crc --help".
        name = argv[2];
        args = {"--help"};
    }
    for (const tool::Command* c : kCommands) {
        if (name != c->name) continue;
        // Set before the Session is built, so its construction already runs in the command's
        // writer mode.
        files::SetWriterDryRun(c->readOnly);
        // Whatever a file holds, the command ends with a message, not an abort.
        try {
            tool::Session session;
            return c->main(session, args);
        } catch (const std::exception& e) {
            // Flushed first so that output the command had already buffered comes before the error
            // message.
            std::fflush(stdout);
            std::fprintf(stderr, "systeminfo %s: %s\n", c->name, e.what());
            return tool::kFatalOrUsage;
        }
    }
    std::fprintf(stderr, "systeminfo: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return tool::kFatalOrUsage;
}
