/*
 * Keeps a private copy of a board tree in a temporary folder, where edits are made, and tells how
 * the tree has since moved away from it. Open makes and locks the folder, then Recopy fills it.
 * CopyFile records each file's stat data and hash in copied_, which Changes compares with the
 * tree. Take fetches one file anew and replays the edits waiting in pending_ through ValueIn and
 * EditIn. Remove deletes the folder, and RemoveStaleCopies clears those whose owner lock is free.
 */
#include "serve/WorkingCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "IniAccess.h"
#include "IniReader.h"
#include "IniSet.h"
#include "serve/TreeLock.h"

namespace fs = std::filesystem;

namespace tool {
namespace serve {
namespace {

// Open names its folders with this prefix and RemoveStaleCopies finds them by it, so both must go
// on sharing it.
const char kPrefix[] = "systeminfo-serve-";

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// FNV-1a over the file's bytes; false when it cannot be read.
bool HashFile(const std::string& path, uint64_t* hash) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t h = 1469598103934665603ull;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        for (ssize_t i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
    }
    close(fd);
    *hash = h;
    return true;
}

// Compares without reading the file; the hash is left to the caller for when this says no.
bool SameStat(const FileIdentity& id, const struct stat& st) {
    return id.dev == st.st_dev && id.ino == st.st_ino && id.size == st.st_size &&
           id.mtime.tv_sec == st.st_mtim.tv_sec && id.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Leaves id->hash alone: Changes calls this once the bytes have proved equal, and CopyFile fills
// the hash in later.
void Remember(FileIdentity* id, const struct stat& st) {
    id->dev = st.st_dev;
    id->ino = st.st_ino;
    id->size = st.st_size;
    id->mtime = st.st_mtim;
}

// Board paths of the tree's regular files, the lock left out.
std::vector<std::string> RegularFiles(const std::string& root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, so a link to a file passes the first test and needs the
        // second to be left out.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // Cutting off the root keeps the leading slash: with root "/a/tree", "/a/tree/etc/x.ini"
        // becomes "/etc/x.ini". That is why root_ + file and work_ + file join without a
        // separator, and why root must not end in a slash.
        const std::string file = it->path().string().substr(root.size());
        if (file == std::string("/") + TreeLock::kName) continue;
        files.push_back(file);
    }
    return files;
}

}  // namespace

std::string TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] != '\0' ? std::string(tmp) : std::string("/tmp");
}

WorkingCopy::WorkingCopy(std::string root, std::string shown)
    : root_(std::move(root)), shown_(std::move(shown)) {}

WorkingCopy::~WorkingCopy() { Remove(); }

bool WorkingCopy::Open(std::string* error) {
    std::string tmpl = TempDir() + "/" + kPrefix + "XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) {  // mode 0700
        *error = "cannot make a working folder: " + std::string(std::strerror(errno));
        return false;
    }
    // Resolved because TMPDIR may be relative or lead through a link; the paths built from dir_
    // then hold wherever the process stands.
    dir_ = RealPath(tmpl);
    // Locked before it has its name, so that a server cleaning up never
    // sees it unlocked while this one lives.
    const std::string owner = dir_ + "/owner";
    ownerFd_ = open((owner + ".new").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (ownerFd_ < 0 || flock(ownerFd_, LOCK_EX) != 0 ||
        rename((owner + ".new").c_str(), owner.c_str()) != 0) {
        *error = "cannot mark " + dir_ + " as this server's: " + std::strerror(errno);
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    (void)!write(ownerFd_, pid.data(), pid.size());  // for people looking; the lock counts
    work_ = dir_ + "/tree";
    return Recopy(error);
}

// Starts over from the tree: waiting edits and remembered identities are dropped first, since both
// describe the copy about to be deleted.
bool WorkingCopy::Recopy(std::string* error) {
    pending_.clear();
    copied_.clear();
    std::error_code ec;
    fs::remove_all(work_, ec);
    if (!fs::create_directory(work_, ec)) {
        *error = "cannot make " + work_ + ": " + ec.message();
        return false;
    }
    // Folders and links first, as in the tree (links copied as links, so
    // that the fence treats them as in the tree); then each regular file.
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().string().substr(root_.size());
        const std::string to = work_ + rel;
        std::error_code one;
        // Links are tested before folders because is_directory follows them: a link to a folder
        // would otherwise become a real, empty folder in the copy.
        if (it->is_symlink(one)) {
            fs::copy_symlink(it->path(), to, one);
        } else if (it->is_directory(one)) {
            // The iterator yields a folder before its contents, so the parent of to exists by now.
            // Giving the source path as well passes on that folder's attributes.
            fs::create_directory(to, it->path(), one);
        }
        if (one) {
            *error = "cannot copy " + shown_ + rel + " to " + to + ": " + one.message();
            return false;
        }
    }
    if (ec) {
        *error = "cannot read " + shown_ + ": " + ec.message();
        return false;
    }
    for (const std::string& file : RegularFiles(root_))
        if (!CopyFile(file, error)) return false;
    return true;
}

bool WorkingCopy::CopyFile(const std::string& file, std::string* error) {
    // The identity is taken before the copy: a change between the two then
    // shows as a change, never the other way round.
    struct stat st;
    FileIdentity id;
    if (lstat((root_ + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "cannot read " + shown_ + file + ": " + std::strerror(errno);
        return false;
    }
    Remember(&id, st);
    std::error_code ec;
    fs::create_directories(fs::path(work_ + file).parent_path(), ec);
    fs::copy_file(root_ + file, work_ + file, fs::copy_options::overwrite_existing, ec);
    // The hash is taken from the copy, not from the tree, so it stands for the bytes the working
    // copy really holds even if the tree's file changes meanwhile.
    if (ec || !HashFile(work_ + file, &id.hash)) {
        *error = "cannot copy " + shown_ + file + ": " +
                 (ec ? ec.message() : std::string(std::strerror(errno)));
        return false;
    }
    copied_[file] = id;
    return true;
}

void WorkingCopy::Remove() {
    if (dir_.empty()) return;
    std::error_code ec;
    // Deleted while the owner lock is still held, so that no other server's clean-up works on the
    // folder at the same time. Clearing dir_ afterwards makes a second call, such as the
    // destructor's, do nothing.
    fs::remove_all(dir_, ec);
    if (ownerFd_ >= 0) close(ownerFd_);
    ownerFd_ = -1;
    dir_.clear();
    work_.clear();
}

std::vector<DiskChange> WorkingCopy::Changes() {
    std::vector<DiskChange> changes;
    // Taken by reference, so that a refreshed identity is stored and the next call needn't hash
    // the same file again.
    for (auto& [file, id] : copied_) {
        struct stat st;
        if (lstat((root_ + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            changes.push_back({file, "removed"});
            continue;
        }
        if (SameStat(id, st)) continue;
        uint64_t hash = 0;
        if (HashFile(root_ + file, &hash) && hash == id.hash) {
            Remember(&id, st);  // only touched, or rewritten with the same bytes
            continue;
        }
        changes.push_back({file, "changed"});
    }
    for (const std::string& file : RegularFiles(root_))
        if (copied_.count(file) == 0) changes.push_back({file, "added"});
    std::sort(changes.begin(), changes.end(),
              [](const DiskChange& a, const DiskChange& b) { return a.file < b.file; });
    return changes;
}

// Brings one file up to date with the tree, removing it from the copy if the tree has no such
// regular file, then sorts its waiting edits into reapplied and conflicting. Edits to other files
// stay as they are, in order. If the copying fails, pending_ is untouched.
bool WorkingCopy::Take(const std::string& file, TakeResult* result, std::string* error) {
    struct stat st;
    if (lstat((root_ + file).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (!CopyFile(file, error)) return false;
    } else {
        std::error_code ec;
        fs::remove(work_ + file, ec);
        copied_.erase(file);
    }
    std::vector<Edit> kept;
    for (Edit& e : pending_) {
        if (e.file != file) {
            kept.push_back(std::move(e));
            continue;
        }
        // Read from the fresh copy, so this is the tree's value plus any edits already replayed.
        // With base 1 and value 2, a disk value of 1 or 2 reapplies the edit, while 3 or a missing
        // key is a conflict. A following edit from 2 to 3 then finds 2 and is replayed too, so the
        // order matters.
        const std::optional<std::string> disk = ValueIn(work_, file, e.key);
        // The tree left the key as it was (or took the same value): the edit
        // still says what the user meant.
        if (disk && (disk == e.base || *disk == e.value) && EditIn(work_, file, e.key, e.value)) {
            e.base = disk;  // what an undo puts back now
            result->reapplied.push_back(e);
            kept.push_back(std::move(e));
        } else {
            result->conflicts.push_back({e, disk});
        }
    }
    pending_ = std::move(kept);
    return true;
}

bool EditIn(const std::string& root, const std::string& file, const std::string& key,
            const std::string& value, const std::optional<std::string>& expected) {
    // The library takes its board root from SYSTEMINFO_ROOT.
    setenv("SYSTEMINFO_ROOT", root.c_str(), 1);
    // file is a board path, below the root just set, and not a full path. The variable stays set
    // for the whole process after the call. Without an expected value a null pointer is passed.
    return ini::SetInFile(file.c_str(), key.c_str(), value.c_str(), false,
                          expected ? &*expected : nullptr);
}

// Gives nullopt both for a file that cannot be read and for an absent key; a key that is present
// but empty gives an empty string.
std::optional<std::string> ValueIn(const std::string& root, const std::string& file,
                                   const std::string& key) {
    std::string why;
    ini::Reading r = ini::ReadFile(root + file, false, &why);
    if (r.dict == nullptr) return std::nullopt;
    std::optional<std::string> value;
    if (ini::Has(r.dict, key.c_str())) value = ini::GetString(r.dict, key.c_str(), "");
    // Freed only after the value has been stored in the string, which outlives the dictionary.
    iniparser_freedict(r.dict);
    return value;
}

std::vector<std::string> RemoveStaleCopies(const std::string& tmpDir) {
    std::vector<std::string> removed;
    DIR* d = opendir(tmpDir.c_str());
    if (d == nullptr) return removed;
    while (const dirent* entry = readdir(d)) {
        if (std::strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0) continue;
        const std::string dir = tmpDir + "/" + entry->d_name;
        struct stat st;
        // lstat keeps a link with a matching name from being followed, and folders of other users
        // are passed over.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        // A copy without an owner mark is not one this server can vouch for.
        const int fd = open((dir + "/owner").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Getting the lock shows that no living server holds this copy. It is kept until the
        // folder is gone, and only folders removed without an error are reported.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            if (!ec) removed.push_back(dir);
        }
        close(fd);
    }
    closedir(d);
    return removed;
}

}  // namespace serve
}  // namespace tool
