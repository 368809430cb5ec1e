// The one writer of configuration files, and the checked reads beside it.
//
// The file's folder is opened once, beneath the board root (BoardRoot.h);
// the lock, the temporary file and the rename are made relative to it, so
// nothing is resolved by name twice. A rewrite holds an exclusive lock on
// the folder across read, change and replace, so writers in one process or
// many serialise. New bytes go to a temporary file with a unique name made
// exclusively in the same folder (never through a link), carry the old
// file's owner, group and mode, are flushed and renamed over the file only
// if it is still the one that was read; the folder is flushed after, and a
// failed flush fails the rewrite. A symbolic link stays and its target is
// replaced. A temporary file that cannot be made (no space, no inodes, no
// descriptors) fails the rewrite with the reason. Only a file with several
// hard links, an owner or mode a new file cannot get, or a folder this
// process may not create in is rewritten in place: after its new size is
// reserved, with the old bytes put back when a write fails. Nothing is left
// behind on failure; leftovers of a cut are removed by the next rewrite of
// the same file and by the start-up check (RemoveWriterLeftovers).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace files {

// Stages at which a test can make the replacement stop as a power cut would
// (the temporary file is left behind, the call reports failure).
enum class AtomicWriteStage {
    kNone = 0,
    kAfterCreate,   // temporary file created, nothing written
    kMidWrite,      // half of the bytes written
    kBeforeRename,  // all bytes written and synced, not yet renamed
    kAfterRename,   // renamed, directory not yet synced
};

// Largest file read whole or rewritten: far above any configuration file,
// far below what would exhaust a set's memory.
constexpr size_t kMaxConfigFileSize = 64u * 1024 * 1024;

// Reads realPath (already resolved under the board root), hands its bytes to
// change under the lock and writes what change puts in *replacement. False,
// with the reason in *error, when the file cannot be opened, is not a regular
// file, is too large, cannot be written (as opening it with "w" would fail),
// changed under the rewrite twice, or the write failed; false with *error
// empty when change declined. A replacement equal to the current bytes
// writes nothing.
bool RewriteFile(
    const std::string& realPath,
    const std::function<bool(const std::string& current, std::string* replacement)>& change,
    std::string* error);

// The same where the file may be missing: current is null then, and the
// file is created (mode 0644 less the umask) in an existing directory.
bool RewriteOrCreateFile(
    const std::string& realPath,
    const std::function<bool(const std::string* current, std::string* replacement)>& change,
    std::string* error);

// Writes bytes to realPath through the writer, creating it when missing.
// False on any failure, with the old file left as it was.
bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes);
bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes,
                           std::string* error);

// Dry run: nothing reaches the disk. Every rewrite, copy and creation reads
// the file and asks its change as usual, then reports success without
// writing; the callers word what would have been done (WriterDryRun()).
// The tool's read-only commands run so.
void SetWriterDryRun(bool on);
bool WriterDryRun();

// Called after each rewrite that changed a file (none in a dry run) with the
// path asked for and the bytes it left there; null to stop.
using WriteListener = void (*)(const std::string& realPath, const std::string& bytes);
void SetWriteListener(WriteListener listener);
// In a dry run: called with the bytes each rewrite that would change a file
// would leave there, so that an edit can be tried before it is made.
void SetDryRunListener(WriteListener listener);

// Reads a whole regular file of at most maxSize bytes. A directory, FIFO,
// device or socket is refused without waiting on it.
bool ReadRegularFile(const std::string& realPath, size_t maxSize, std::string* bytes,
                     std::string* error);

// fopen for reading, refusing anything but a regular file (null, errno set:
// EISDIR for a directory, EINVAL for a FIFO, device or socket).
std::FILE* OpenRegularFile(const std::string& realPath, const char* mode = "rb");

// Whether name is a temporary file the writer makes for target's base name,
// or for any file.
bool IsWriterTempName(const std::string& name, const std::string& targetName);
bool IsAnyWriterTempName(const std::string& name);

struct FolderOf;

// Removes the writer's temporary files left by a cut or a killed writer in
// the folder of realPath (regular files named as the writer names them,
// nothing else), under the folder's lock; how many. With scanned, a folder
// already in it is not read again (one scan per folder in a pass over
// several files), and one read is added to it. With usual, the folder is
// handed over open (the caller closes it) where it is the path's own folder
// reached without a link at its end and no leftover was found: what
// OpenInFolder reads the file through.
int RemoveWriterLeftovers(const std::string& realPath, std::vector<std::string>* scanned = nullptr,
                          FolderOf* usual = nullptr);

// "cannot open PATH: larger than N bytes": every read of a configuration or
// side file refuses a file over kMaxConfigFileSize with these words, from
// its size alone.
std::string TooLargeReason(const std::string& realPath);

// Test hooks are defined in tests/support/TestSeams.cpp, for the tests only.
// Test hook: the next replacements stop at this stage (kNone to clear).
void SetAtomicWriteInterruptForTest(AtomicWriteStage stage);

// Test hook: called at each stage of every replacement, before the stage's
// interruption is looked at, with the file being replaced (null to stop).
// A power-cut test copies the tree there: the disk as a cut would leave it.
using AtomicWriteObserver = void (*)(AtomicWriteStage stage, const std::string& realPath);
void SetAtomicWriteObserverForTest(AtomicWriteObserver observer);

// Test hook: called under the lock between reading the file and checking
// that it is unchanged (null to stop); a test changes the file there.
using AtomicWriteRaceHook = void (*)(const std::string& realPath);
void SetAtomicWriteRaceHookForTest(AtomicWriteRaceHook hook);

}  // namespace files
