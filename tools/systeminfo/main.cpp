// systeminfo: the configuration service against a board tree on a PC.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tool.h"

namespace {

// The one table behind both the usage text and the dispatch in main: a command listed here is
// printed and can be run, with no other place to change.
const tool::Command* const kCommands[] = {&tool::kRunCommand};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: systeminfo COMMAND [OPTIONS]\n\ncommands:\n");
    // A usage longer than 44 characters is not cut; it only pushes its summary out of the column.
    for (const tool::Command* c : kCommands) std::fprintf(out, "  %-44s %s\n", c->usage, c->summary);
    std::fprintf(out, "\nEvery command takes --root DIR (the board tree, default /) and --help.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before argv[1] is used as a name.
    if (argc < 2) {
        PrintUsage(stderr);
        return tool::kFatalOrUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return tool::kOk;
    }
    for (const tool::Command* c : kCommands) {
        if (name != c->name) continue;
        // With only a command name, argc is 2 and the range is empty, so the command gets no
        // arguments.
        std::vector<std::string> args(argv + 2, argv + argc);
        if (tool::TakeFlag(args, "--help")) {
            std::printf("usage: systeminfo %s\n%s\n", c->usage, c->summary);
            return tool::kOk;
        }
        return c->main(args);
    }
    // Reached only when no name matched, as a match returns from inside the loop.
    std::fprintf(stderr, "systeminfo: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return tool::kFatalOrUsage;
}
