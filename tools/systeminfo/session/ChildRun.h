// Runs the tool as a child, for commands that need the library's
// process-wide state afresh (one configuration per process).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

struct ChildResult {
    int status = -1;  // exit status, -1 when the child did not exit
    std::string out, err;
};

// "<the tool> ARGS..." started, its stdout and stderr going to files (not
// pipes: it can write any amount without blocking), so that several can run
// at once. The tool is this program, or the one named (systeminfo-serve runs
// the systeminfo that started it). A cross-built tool runs its children
// under the emulator the build was configured with when that emulator is
// on the PATH (qemu-user on a PC); SYSTEMINFO_EMULATOR, when set, names
// another command to run them with (empty: none).
class ToolChild {
public:
    ToolChild() = default;
    explicit ToolChild(std::string tool) : tool_(std::move(tool)) {}
    ToolChild(const ToolChild&) = delete;
    ToolChild& operator=(const ToolChild&) = delete;
    ~ToolChild();
    // False with *error set when it cannot start.
    bool Start(const std::vector<std::string>& args, std::string* error);
    // Waits for the end of a started child and reads what it wrote.
    ChildResult Wait();

private:
    std::string tool_;  // empty: this program
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

// Start and Wait in one; tool empty: this program.
bool RunTool(const std::vector<std::string>& args, ChildResult* result, std::string* error,
             const std::string& tool = std::string());

// This program's own path; empty with *error set when it cannot be found.
std::string ThisProgram(std::string* error);

// Prints on err the lines of a child's stderr in which the library says
// what the start-up would repair ("the start-up would restore X from Y"):
// the tree is only read, and the user learns what the set would do.
void PassOnWouldRepair(const std::string& childErr, std::FILE* err);

}  // namespace tool
