/*
 * Starts a program with its output going to two temporary files and hands back its exit status and
 * text once it has ended. RunTool does this in one call through ToolChild, whose Start opens the
 * files and calls Spawn, and whose Wait reaps the process before reading them. pid_ links the two
 * calls: it is above zero while a child is still to be waited for, and Wait sets it back to -1.
 */
#include "session/ChildRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace tool {
namespace {

std::vector<std::string> SplitWords(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

#ifdef SYSTEMINFO_BUILD_EMULATOR
// True when PATH (or the name itself, when it holds a '/') leads to a
// program of that name.
bool OnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}
#endif

// The command that runs a child: SYSTEMINFO_EMULATOR when set (empty: none);
// else the emulator the cross build was configured with, where it can be
// found: under qemu-user on a PC it is there, on the board it is not and the
// child runs as this program does.
std::vector<std::string> ChildEmulator() {
    if (const char* told = std::getenv("SYSTEMINFO_EMULATOR")) return SplitWords(told);
#ifdef SYSTEMINFO_BUILD_EMULATOR
    std::vector<std::string> built = SplitWords(SYSTEMINFO_BUILD_EMULATOR);
    if (!built.empty() && OnPath(built[0])) return built;
#endif
    return {};
}

bool Spawn(const std::string& tool, const std::vector<std::string>& args, pid_t* pid,
           std::FILE* out, std::FILE* err, std::string* error) {
    const std::string self = tool.empty() ? ThisProgram(error) : tool;
    if (self.empty()) return false;
    std::vector<std::string> argv = ChildEmulator();
    const bool emulated = !argv.empty();
    argv.push_back(self);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into the strings of argv, so argv must not change from here until the
    // spawn call returns.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added: the files must be on 1 and 2 before the
    // closing action below shuts their original descriptors.
    posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    // Only stdin, stdout and stderr: not a server's sockets, lock or the
    // output files of the children started beside this one.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Only an emulator is looked up on the PATH; without one the program's path is used as it
    // stands.
    const int rc = emulated ? posix_spawnp(pid, cargv[0], &actions, nullptr, cargv.data(), environ)
                            : posix_spawn(pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return the error number itself, so errno is not consulted.
    if (rc != 0) {
        *error = "cannot start '" + argv[0] + "': " + std::strerror(rc);
        return false;
    }
    return true;
}

std::string ReadAll(std::FILE* f) {
    std::string s;
    // The child wrote through a duplicate of this descriptor and so moved the shared offset;
    // without the rewind, reading would begin where its output ended.
    std::rewind(f);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

}  // namespace

std::string ThisProgram(std::string* error) {
    char self[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        *error = "cannot find this program's own path: " + std::string(std::strerror(errno));
        return std::string();
    }
    // readlink writes no terminating zero, so the length it returned bounds the string.
    return std::string(self, static_cast<size_t>(len));
}

// A started child that nobody waited for is reaped here, which blocks until it ends but leaves no
// zombie behind.
ToolChild::~ToolChild() {
    if (pid_ > 0) Wait();
    for (std::FILE* f : {out_, err_})
        if (f != nullptr) std::fclose(f);
}

bool ToolChild::Start(const std::vector<std::string>& args, std::string* error) {
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    if (out_ == nullptr || err_ == nullptr) {
        *error = "cannot create a temporary file: " + std::string(std::strerror(errno));
        return false;
    }
    return Spawn(tool_, args, &pid_, out_, err_, error);
}

ChildResult ToolChild::Wait() {
    ChildResult result;
    // With no child to wait for, before Start or on a second call, the result keeps status -1 and
    // empty text.
    if (pid_ <= 0) return result;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(out_);
    result.err = ReadAll(err_);
    return result;
}

bool RunTool(const std::vector<std::string>& args, ChildResult* result, std::string* error,
             const std::string& tool) {
    ToolChild child(tool);
    if (!child.Start(args, error)) return false;
    *result = child.Wait();
    return true;
}

void PassOnWouldRepair(const std::string& childErr, std::FILE* err) {
    static const char kSaid[] = "the start-up would ";
    for (size_t pos = 0; pos < childErr.size();) {
        size_t end = childErr.find('\n', pos);
        if (end == std::string::npos) end = childErr.size();
        // sizeof counts the terminating zero, hence the minus one. Only the beginning of a line is
        // matched: "the start-up would restore X from Y" is printed, "note: the start-up would
        // restore X" is not.
        if (childErr.compare(pos, sizeof kSaid - 1, kSaid) == 0)
            std::fprintf(err, "%s\n", childErr.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
    std::fflush(err);
}

}  // namespace tool
