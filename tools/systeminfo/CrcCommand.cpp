// systeminfo crc: checks or refreshes the checksum trailer of INI files.
#include <cstdio>
#include <cstdlib>

#include "SystemInfo.h"
#include "Tool.h"

namespace tool {
namespace {

// Arguments are consumed from the front: --root goes first, then the action word, so what remains
// in args is the file list. Nothing in the environment changes until the whole line has been
// accepted.
int CrcMain(std::vector<std::string>& args) {
    std::string root, error;
    TakeRoot(args, &root, &error);
    // A bad --root shows up only as text in error, so the text is tested here and not a return
    // value.
    if (!error.empty()) return UsageError(kCrcCommand, error);
    if (args.empty()) return UsageError(kCrcCommand, "check or update?");
    const std::string action = args[0];
    args.erase(args.begin());
    if (action != "check" && action != "update")
        return UsageError(kCrcCommand, "unknown action '" + action + "'");
    // Options are looked at before the file count, so "crc check --foo" complains about --foo and
    // not about a missing file.
    if (std::string unknown = UnknownOption(args); !unknown.empty())
        return UsageError(kCrcCommand, unknown);
    if (args.empty()) return UsageError(kCrcCommand, "no file given");

    // Without --root the files are named as they are on this machine.
    if (root.empty())
        unsetenv("SYSTEMINFO_ROOT");
    else
        SetBoardRoot(root);
    EndFatalWithStatus();
    // The library object is fetched after SYSTEMINFO_ROOT is set or cleared, so it meets the final
    // value.
    SystemInfo* si = SystemInfo::GetInstance();
    int status = kOk;
    for (const std::string& file : args) {
        bool ok;
        if (action == "check") {
            ok = si->iniparser_CheckCS(file.c_str()) == 1;
            std::printf("%s: %s\n", file.c_str(), ok ? "valid" : "INVALID");
        } else {
            ok = si->iniparser_UpdateCS(file.c_str()) == 1;
            std::printf("%s: %s\n", file.c_str(),
                        ok ? "signed" : "NOT signed (missing, 12 bytes or less, or not writable)");
        }
        // One failing file does not stop the loop. The rest are still handled, and the status
        // stays kCheckFailed even when later files succeed.
        if (!ok) status = kCheckFailed;
    }
    delete si;
    return status;
}

}  // namespace

const Command kCrcCommand = {
    "crc", "crc check|update [--root DIR] FILE...",
    "check or refresh the checksum trailer of INI files", CrcMain,
    "check: whether each file ends in a trailer that matches its content.\n"
    "update: gives each file a correct trailer (appended when it has none).\n"
    "With --root, each FILE is a board path (/config/sys.ini) in that tree.\n"
    "Status 1 when any file fails.\n"};

}  // namespace tool
