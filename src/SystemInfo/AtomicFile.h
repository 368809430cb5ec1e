// Replacing a file so that a crash at any moment leaves either the old file
// or the new one: new bytes go to a temporary file in the same directory,
// are flushed to disk, and are renamed over the old file.
#pragma once

#include <string>

// Stages at which a test can make the replacement stop as a power cut would
// (the temporary file is left behind, the call reports failure).
enum class AtomicWriteStage {
    kNone = 0,
    kAfterCreate,   // temporary file created, nothing written
    kMidWrite,      // half of the bytes written
    kBeforeRename,  // all bytes written and synced, not yet renamed
    kAfterRename,   // renamed, directory not yet synced
};

// Writes bytes to realPath (already resolved under the board root) by atomic
// replacement; keeps the old file's permission bits. False on any failure,
// with the old file left as it was.
bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes);

// The temporary file used for realPath (a leftover one is reused and
// replaced by the next write).
std::string AtomicTempPath(const std::string& realPath);

// Test hook: the next replacements stop at this stage (kNone to clear).
void SetAtomicWriteInterruptForTest(AtomicWriteStage stage);

// Test hook: called at each stage of every replacement, before the stage's
// interruption is looked at, with the file being replaced (null to stop).
// A power-cut test copies the tree there: the disk as a cut would leave it.
using AtomicWriteObserver = void (*)(AtomicWriteStage stage, const std::string& realPath);
void SetAtomicWriteObserverForTest(AtomicWriteObserver observer);
