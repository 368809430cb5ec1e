// Shell commands and flushes of the integrity operations.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AtomicFile.h"
#include "PlatformUtil.h"
#include "TestSeams.h"
#include "integrity/Integrity.h"

namespace integrity {
namespace {

using seams::g_trace;

bool Literal(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("/._-+,:@%=", c) != nullptr;
}

}  // namespace

std::string ShellQuote(const std::string& path) {
    // A relative path starting with "-" would be read as an option.
    if (!path.empty() && path[0] == '-') return ShellQuote("./" + path);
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

bool CopyFile(const std::string& fromReal, const std::string& toReal, const CopyWanted& wanted,
              const CopyShape& shape) {
    if (std::vector<std::string>* trace = g_trace.load())
        trace->push_back("copy " + fromReal + " " + toReal);
    // In process rather than through cp: cp truncates its destination first
    // (a cut leaves a torn file the next start may not load), waits forever
    // on a FIFO, and takes a path starting with "-" as an option.
    std::string bytes, error;
    bool ok = files::ReadRegularFile(fromReal, files::kMaxConfigFileSize, &bytes, &error);
    bool declined = false;
    if (ok) {
        ok = files::RewriteOrCreateFile(
            toReal,
            [&](const std::string* current, std::string* out) {
                if (wanted && !wanted(bytes, current)) {
                    declined = true;
                    return false;
                }
                *out = shape ? shape(bytes) : bytes;
                return true;
            },
            &error);
    }
    std::fflush(stdout);
    if (ok && files::WriterDryRun()) {
        // Nothing was copied: the caller says what would have been.
    } else if (ok) {
        // What cp -v says, so the log reads as it always did.
        std::printf("'%s' -> '%s'\n", fromReal.c_str(), toReal.c_str());
    } else if (!declined) {
        std::fprintf(stderr, "cp: %s\n", error.c_str());
    }
    std::fflush(stdout);
    return ok;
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
