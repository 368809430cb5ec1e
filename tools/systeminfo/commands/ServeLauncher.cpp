// systeminfo serve: starts systeminfo-serve, the server, in this process's
// place with the same arguments, so that its exit status is the command's.
// It lies where the install puts it relative to this program
// (SYSTEMINFO_SERVE_PATH: ../libexec/systeminfo/systeminfo-serve), in the
// build tree as in an install.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Command.h"
#include "serve/Serve.h"
#include "session/ChildRun.h"
#include "session/Session.h"

namespace tool {
namespace {

int LaunchServe(Session&, std::vector<std::string>& args) {
    std::string error;
    const std::string self = ThisProgram(&error);
    if (self.empty()) {
        std::fprintf(stderr, "systeminfo serve: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    std::string server = self.substr(0, self.rfind('/') + 1) + SYSTEMINFO_SERVE_PATH;
    setenv(serve::kToolVariable, self.c_str(), 1);
    std::vector<char*> argv = {server.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(server.c_str(), argv.data());
    std::fprintf(stderr, "systeminfo serve: cannot start %s: %s\n", server.c_str(),
                 std::strerror(errno));
    return kFatalOrUsage;
}

}  // namespace

const Command kServeLauncher = {"serve", serve::kUsage, serve::kSummary, LaunchServe};

}  // namespace tool
