// Pieces shared by the integrity files, the host tool and the tests.
#pragma once

#include <string>
#include <vector>

class SystemInfo;
typedef struct _dictionary_ dictionary;

namespace integrity {

// A path as one shell word: unchanged when it holds only characters the
// shell takes literally, otherwise in single quotes.
std::string ShellQuote(const std::string& path);

// Runs a command line through the platform's SystemCmd; its status.
int RunCommand(const std::string& command);
// Runs a command line through the C library's system(); its status.
int RunSystem(const std::string& command);
// "cp -vf FROM T && mv -f T TO" for two real (resolved) paths, each one
// shell word; T is the temporary file of TO (AtomicTempPath).
std::string CopyCommand(const std::string& fromReal, const std::string& toReal);
// sync(): flushes the file systems after files were changed.
void SyncFiles();

// Test hook: each command run and each flush ("sync") is appended to trace
// (null to stop).
void SetCommandTraceForTest(std::vector<std::string>* trace);

// What the start-up check does with a file and its backup.
enum class Repair {
    kNone,     // both valid
    kRestore,  // file damaged, backup valid: copy the backup over the file
    kBackUp,   // backup damaged or missing: copy the file over the backup
    kFatal,    // both damaged: the set cannot start
};
Repair DecideRepair(bool fileValid, bool backupValid);

// "/CustomerBackup/" + the kind's folder + the base name of path. A path
// without "/" ends fatally with the line of `signature`.
std::string BackupPath(const char* path, int kind);

// One repair made by the start-up check (board paths).
struct RepairDone {
    Repair action;
    std::string file;
    std::string backup;
};
// The start-up check; each repair made is appended to done when given.
void CheckIniSet(SystemInfo& si, std::vector<RepairDone>* done);

}  // namespace integrity

namespace integrity {
// Loads sys.ini afresh into *sys and gives the model INI path it selects
// (SystemInfo::GetModelName); false, with nothing left loaded and the reason
// printed, when either fails.
bool ModelIniOfSysIni(SystemInfo& si, dictionary** sys, std::string* model);
}  // namespace integrity
