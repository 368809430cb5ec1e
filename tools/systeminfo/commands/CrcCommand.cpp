// systeminfo crc: checks or refreshes the checksum trailer of INI files.
#include <sys/stat.h>

#include <cstdio>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/FileArgument.h"
#include "session/Session.h"

namespace tool {
namespace {

// Takes the first plain argument as the action and applies it to the remaining files in order.
// ResolveFile gives a board path, which the library's checksum calls take, and a real path, which
// is used for stat. A file that fails does not stop the loop: status turns to kCheckFailed and
// stays there, so one bad file among several decides the exit status.
int CrcMain(Session& session, std::vector<std::string>& args) {
    std::string root;
    std::vector<std::string> files;
    CommandLine line(kCrcCommand, session);
    line.AddRoot(&root);
    line.AddArguments(&files, "ACTION FILE");
    if (int status = line.Parse(args); status >= 0) return status;
    if (files.empty()) return UsageError(kCrcCommand, "check or update?");
    const std::string action = files[0];
    // What remains is the file list: "check a b" leaves a and b, and "check" alone is caught as a
    // missing file below.
    files.erase(files.begin());
    if (action != "check" && action != "update")
        return UsageError(kCrcCommand, "unknown action '" + action + "'");
    if (files.empty()) return UsageError(kCrcCommand, "no file given");

    if (!root.empty()) session.SetBoardRoot(root);
    session.EndFatalWithStatus();
    SystemInfo* si = SystemInfo::GetInstance();
    int status = kOk;
    for (const std::string& given : files) {
        const FileArgument file = ResolveFile(given);
        bool ok;
        // Tested before the action, so a refused path reaches neither stat nor the checksum calls,
        // and update does not write to it.
        if (!file.refusal.empty()) {
            std::printf("%s: not %s: it leads outside the board root %s\n", given.c_str(),
                        action == "check" ? "checked" : "signed", LibraryRoot().c_str());
            ok = false;
        } else if (action == "check") {
            // A file that is not there is not one with a bad trailer.
            struct stat st;
            if (stat(file.real.c_str(), &st) != 0) {
                std::printf("%s: missing\n", given.c_str());
                // Set here because continue skips the shared test of ok at the end of the loop.
                status = kCheckFailed;
                continue;
            }
            // stat follows symbolic links, so a link to a regular file passes while a directory
            // stops here.
            if (!S_ISREG(st.st_mode)) {
                std::printf("%s: not a regular file\n", given.c_str());
                status = kCheckFailed;
                continue;
            }
            ok = si->iniparser_CheckCS(file.board.c_str()) == 1;
            std::printf("%s: %s\n", given.c_str(), ok ? "valid" : "INVALID");
        } else {
            ok = si->iniparser_UpdateCS(file.board.c_str()) == 1;
            std::printf("%s: %s\n", given.c_str(),
                        ok ? "signed" : "NOT signed (missing, 12 bytes or less, or not writable)");
        }
        if (!ok) status = kCheckFailed;
    }
    delete si;
    return status;
}

}  // namespace

const Command kCrcCommand = {
    "crc", "crc check|update [--root DIR] FILE...",
    "check or refresh the checksum trailer of INI files", CrcMain,
    "check: whether each file ends in a trailer that matches its content\n"
    "(valid, INVALID, missing, or not a regular file).\n"
    "update: gives each file a correct trailer (appended when it has none).\n"
    "Each FILE is a board path (/config/sys.ini) in the tree of --root (else\n"
    "$SYSTEMINFO_ROOT, else /); a relative FILE is taken from the tree's root.\n"
    "Status 1 when any file fails.\n"};

}  // namespace tool
