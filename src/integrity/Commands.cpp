// Shell commands and flushes of the integrity operations.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AtomicFile.h"
#include "PlatformUtil.h"
#include "integrity/Integrity.h"

namespace integrity {
namespace {

std::atomic<std::vector<std::string>*> g_trace{nullptr};

bool Literal(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("/._-+,:@%=", c) != nullptr;
}

}  // namespace

void SetCommandTraceForTest(std::vector<std::string>* trace) { g_trace = trace; }

std::string ShellQuote(const std::string& path) {
    bool plain = !path.empty();
    for (char c : path) plain = plain && Literal(c);
    if (plain) return path;
    std::string out = "'";
    for (char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string CopyCommand(const std::string& fromReal, const std::string& toReal) {
    // cp truncates its destination first: cut short by a power loss, it
    // would leave a torn file that may not load at the next start, before
    // the start-up check can restore it. A rename replaces it whole.
    const std::string temp = ShellQuote(AtomicTempPath(toReal));
    return "cp -vf " + ShellQuote(fromReal) + " " + temp + " && mv -f " + temp + " " +
           ShellQuote(toReal);
}

int RunCommand(const std::string& command) {
    if (std::vector<std::string>* trace = g_trace.load()) trace->push_back(command);
    return SystemCmd(command.c_str());
}

int RunSystem(const std::string& command) {
    if (std::vector<std::string>* trace = g_trace.load()) trace->push_back(command);
    // What was printed before must come before the command's own output.
    std::fflush(stdout);
    return std::system(command.c_str());
}

void SyncFiles() {
    if (std::vector<std::string>* trace = g_trace.load()) trace->push_back("sync");
    sync();
}

}  // namespace integrity
