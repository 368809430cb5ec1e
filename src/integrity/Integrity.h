// Pieces shared by the integrity files, the host tool and the tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

class SystemInfo;
typedef struct _dictionary_ dictionary;

namespace integrity {

// A path as one shell word that is never an option ("./" before a leading
// "-"): unchanged when it holds only characters the shell takes literally,
// otherwise in single quotes.
std::string ShellQuote(const std::string& path);

// Runs a command line through the platform's SystemCmd; its status.
int RunCommand(const std::string& command);
// Runs a command line through the C library's system(); its status.
int RunSystem(const std::string& command);
// Whether a copy is still wanted, decided under the destination's lock from
// the source's bytes and the destination's (null when missing).
using CopyWanted = std::function<bool(const std::string& source, const std::string* dest)>;
// Copies the file at fromReal onto toReal (real paths) through the one
// writer: a regular file only, the destination replaced whole with its
// link, owner and mode kept. Prints cp -v's line on success, the reason on
// stderr on failure. False when nothing was copied (also when wanted, if
// given, declined).
bool CopyFile(const std::string& fromReal, const std::string& toReal,
              const CopyWanted& wanted = nullptr);
// sync(): flushes the file systems after files were changed.
void SyncFiles();

// Test hooks are defined in tests/support/TestSeams.cpp, for the tests only.
// Test hook: each command run, each copy ("copy FROM TO", real paths) and
// each flush ("sync") is appended to trace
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

// Restores one file of the set (kind 1 to 5) that does not load from its
// backup when the backup passes its check, as the start-up check restores:
// same copy, message and flush. False, doing nothing, otherwise.
bool RestoreFromBackup(SystemInfo& si, const char* path, int kind);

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
