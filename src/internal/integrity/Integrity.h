// Pieces shared by the integrity files, the host tool and the tests.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class SystemInfo;
typedef struct _dictionary_ dictionary;
namespace ini {
struct LoadFailure;
}

namespace files {
struct FolderOf;
}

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
// given, declined). With shape, what is written is shape(source's bytes).
using CopyShape = std::function<std::string(const std::string& source)>;
bool CopyFile(const std::string& fromReal, const std::string& toReal,
              const CopyWanted& wanted = nullptr, const CopyShape& shape = nullptr);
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

// What reading a file for a repair showed. Only kDamaged (read whole, and
// fails its trailer or does not parse) and kMissing are evidence a repair
// may act on; kUnreadable is an error with its reason.
struct Evidence {
    enum State { kValid, kDamaged, kMissing, kUnreadable };
    State state = kMissing;
    int error = 0;      // errno when missing or unreadable
    std::string what;   // kDamaged: "fails its check" or "does not load"
    std::string bytes;  // kValid, kDamaged: the file as read
    std::string real;   // the path read
    // "is missing", "cannot be read (Input/output error)", ... for messages.
    std::string Reason() const;
};
// Reads a board path whole and judges it: valid when it parses (and passes
// its trailer, when withTrailer). Bytes the same as those of sameAs (judged
// with the same withTrailer) take its judgement. With folder (the leftover
// scan's, handed over), the file is opened through it (files::OpenInFolder).
Evidence Examine(const char* path, bool withTrailer, const Evidence* sameAs = nullptr,
                 const files::FolderOf* folder = nullptr);

// Where the damaged bytes of the file whose backup is backupReal are kept:
// one copy per file, replaced by the next.
std::string DamagedCopyPath(const std::string& backupReal);

// Replaces file (board path), seen missing or damaged, with its backup, seen
// valid: a damaged file's bytes go to DamagedCopyPath first (nothing is
// replaced when they cannot), and the copy is made only while both are
// still what was seen. Logs where the damaged bytes are; in a dry run, only
// says what the start-up would do. True when restored (or it would be).
bool RestoreFile(const std::string& file, const std::string& backup, const Evidence& fileSeen,
                 const Evidence& backupSeen);

// The load-time restore of a file of the set (kind 1 to 5) that gave no
// dictionary: only when it was read whole and does not parse, or is
// missing, and its backup passes its check and loads. The dictionary of the
// restored file (in a dry run, of the backup), or null with nothing copied.
dictionary* RestoreAndLoad(const char* path, int kind, const ini::LoadFailure& failure);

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
// IniUpdatePanelini, for several values set in one replacement of the panel
// INI, and IniUpdateCustomerini: their results; *landed tells whether each
// value was written, which those results do not.
unsigned char EditPanelIni(SystemInfo& si,
                           const std::vector<std::pair<const char*, const char*>>& values,
                           std::vector<bool>* landed);
unsigned char EditModelIni(SystemInfo& si, const char* key, const char* value, bool* landed);
}  // namespace integrity

namespace integrity {
// The files the USB update takes from the stick, in its order.
struct UsbFile {
    const char* name;      // on the stick
    const char* modelKey;  // the model INI key naming where it goes: the file
                           // itself (DLC, colour matrix) or its folder (PQ binaries)
    const char* folder;    // the folder it goes into when no key names it
    // Neither: the gamma INI, whose three channels go into the panel INI.
};
const std::vector<UsbFile>& UsbUpdateFiles();
// The bytes the update writes for a DLC or colour-matrix INI the stick
// holds: the stick's, signed in the same replacement.
std::string UsbTakenOver(const std::string& stickBytes);
// Board paths of the stick's device and of where the update mounts it.
extern const char kUsbDevice[];
extern const char kUsbMountPoint[];
// The gamma channels the stick's gamma INI brings into the panel INI, under
// the same keys.
extern const char* const kUsbGammaKeys[3];
}  // namespace integrity
