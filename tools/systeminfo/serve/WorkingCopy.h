// serve's private copy of a board tree: the pending edits live in it until
// Save, and per file it remembers what the tree's file was when copied, so
// that a change another writer makes to the tree is seen, never overwritten.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tool {
namespace serve {

struct Edit {
    std::string file;  // canonical board path under the root
    std::string key;   // section:key as first given
    std::string value;
    std::optional<std::string> base;  // the key's text in the copy before the first edit
};

// A tree file as it was when copied; the hash decides when only the times moved.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    uint64_t hash = 0;
};

struct DiskChange {
    std::string file;    // board path
    std::string change;  // "changed", "removed" or "added"
};

// Edits that still apply after a file was taken from the tree, and those
// the tree's own change contradicts (dropped, the tree's value kept).
struct TakeResult {
    std::vector<Edit> reapplied;
    struct Conflict {
        Edit edit;
        std::optional<std::string> disk;  // the tree's text now; none: the key is gone
    };
    std::vector<Conflict> conflicts;
};

class WorkingCopy {
public:
    // root: real path of the tree; shown: as the user named it.
    WorkingCopy(std::string root, std::string shown);
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy();

    // $TMPDIR/systeminfo-serve-XXXXXX, marked as this process's for as
    // long as it runs, with the tree copied in.
    bool Open(std::string* error);
    // The copy made anew from the tree; pending edits dropped.
    bool Recopy(std::string* error);
    void Remove();

    const std::string& Work() const { return work_; }  // real path of the copy
    const std::string& Root() const { return root_; }
    const std::string& Shown() const { return shown_; }
    std::vector<Edit>& Pending() { return pending_; }

    // Tree files that differ from what was copied, in board-path order.
    std::vector<DiskChange> Changes();
    // The tree's version of file into the copy, its pending edits reapplied
    // where the tree did not change their key.
    bool Take(const std::string& file, TakeResult* result, std::string* error);

private:
    bool CopyFile(const std::string& file, std::string* error);

    std::string root_, shown_;
    std::string dir_;   // the folder under TMPDIR
    std::string work_;  // dir_/tree
    int ownerFd_ = -1;  // flock held on dir_/owner
    std::vector<Edit> pending_;
    std::map<std::string, FileIdentity> copied_;  // board path -> the tree's file when copied
};

// The library's edit of a board path under root (text kept, trailer
// refreshed, under the writer's lock); with expected, only while the key's
// text there is still that, read under the same lock.
bool EditIn(const std::string& root, const std::string& file, const std::string& key,
            const std::string& value, const std::optional<std::string>& expected = std::nullopt);
// A key's text in a file under root; none when the file does not load or
// has no such key.
std::optional<std::string> ValueIn(const std::string& root, const std::string& file,
                                   const std::string& key);

// Working copies of serve in tmpDir whose owner process is gone, removed;
// their paths.
std::vector<std::string> RemoveStaleCopies(const std::string& tmpDir);
std::string TempDir();  // $TMPDIR, else /tmp

}  // namespace serve
}  // namespace tool
