// Runs this same program as a child, for commands that need the library's
// process-wide state afresh (one configuration per process).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

// Starts "<this program> ARGS..." with stdout and stderr into the given
// files. When the tool itself runs under an emulator (a cross-built binary
// under qemu-user), SYSTEMINFO_EMULATOR names the command that runs the child
// the same way.
bool SpawnSelf(const std::vector<std::string>& args, pid_t* pid, std::FILE* out, std::FILE* err,
               std::string* error);

// Everything written to f, from its start.
std::string ReadAll(std::FILE* f);

struct ChildResult {
    int status = -1;  // exit status, -1 when the child did not exit
    std::string out, err;
};
// SpawnSelf and wait for the end; false with *error set when it cannot start.
bool RunSelf(const std::vector<std::string>& args, ChildResult* result, std::string* error);

}  // namespace tool
