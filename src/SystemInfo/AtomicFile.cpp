#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BoardRoot.h"
#include "TestSeams.h"
#include "UniqueFd.h"

namespace files {

namespace {

using seams::g_interrupt;
using seams::g_observer;
using seams::g_race;
std::atomic<bool> g_dryRun{false};
std::atomic<WriteListener> g_listener{nullptr};
std::atomic<WriteListener> g_dryListener{nullptr};

constexpr const char kTempInfix[] = ".tmp-";
constexpr size_t kTempRandom = 6;  // mkostemp's XXXXXX

bool Interrupted(AtomicWriteStage stage, const std::string& realPath) {
    if (AtomicWriteObserver observer = g_observer.load()) observer(stage, realPath);
    return g_interrupt.load() == stage;
}

std::string Reason(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

bool WriteAll(int fd, const char* p, size_t n, off_t offset) {
    while (n > 0) {
        ssize_t w = offset < 0 ? write(fd, p, n) : pwrite(fd, p, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        if (offset >= 0) offset += w;
    }
    return true;
}

// Reads from fd to its end; false (errno set) on an error or past maxSize.
bool ReadToEnd(int fd, size_t maxSize, std::string* out) {
    out->clear();
    char buf[64 * 1024];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (out->size() + static_cast<size_t>(r) > maxSize) {
            errno = EFBIG;
            return false;
        }
        out->append(buf, static_cast<size_t>(r));
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Leftover temporary files of this target (a cut or a killed writer), and
// the fixed name older builds used. Runs under the lock: no writer of this
// directory is between creating and renaming one.
void RemoveLeftovers(int dirFd, const std::string& base) {
    int scan = dup(dirFd);
    if (scan < 0) return;
    DIR* dir = fdopendir(scan);
    if (dir == nullptr) {
        close(scan);
        return;
    }
    rewinddir(dir);
    const std::string legacy = "." + base + ".new";
    // readdir64: on a 32-bit build the plain readdir ends the scan with
    // EOVERFLOW at the first entry whose 64-bit position cookie (ext4's
    // directory hashes, as a 64-bit kernel hands them out) does not fit.
    while (struct dirent64* e = readdir64(dir)) {
        const std::string name = e->d_name;
        const bool ours = IsWriterTempName(name, base);
        if (!ours && name != legacy) continue;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) || (!ours && S_ISLNK(st.st_mode))) unlinkat(dirFd, name.c_str(), 0);
    }
    closedir(dir);
}

// The file as read under the lock.
struct Current {
    bool exists = false;
    bool tooLarge = false;  // over the cap: not read, only a copy replaces it
    struct stat st {};
    std::string bytes;
};

bool ReadCurrent(int dirFd, const std::string& base, const std::string& path, Current* cur,
                 std::string* error) {
    UniqueFd f(openat(dirFd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (f.fd < 0) {
        if (errno == ENOENT) {
            cur->exists = false;
            cur->bytes.clear();
            return true;
        }
        *error = Reason("cannot open", path, errno);
        return false;
    }
    if (fstat(f.fd, &cur->st) != 0) {
        *error = Reason("cannot open", path, errno);
        return false;
    }
    if (!S_ISREG(cur->st.st_mode)) {
        *error = path + " is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(cur->st.st_size) > kMaxConfigFileSize) {
        *error = TooLargeReason(path);
        cur->exists = cur->tooLarge = true;
        return false;
    }
    if (!ReadToEnd(f.fd, kMaxConfigFileSize, &cur->bytes)) {
        *error = Reason("cannot read", path, errno);
        return false;
    }
    cur->exists = true;
    return true;
}

// ".NAME.tmp-" of the temporary files of NAME, NAME cut so that the whole
// name stays within a file name's limit.
std::string TempPrefix(const std::string& base) {
    constexpr size_t kNameMax = 255;
    const size_t room = kNameMax - 1 - (sizeof kTempInfix - 1) - kTempRandom;
    return "." + base.substr(0, room) + kTempInfix;
}

// A new name for the temporary file: mkostemp's pattern, made here so the
// file is created relative to the folder opened beneath the root.
std::string TempName(const std::string& base) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    unsigned char random[kTempRandom] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) ^
                               (static_cast<unsigned long long>(getpid()) << 20) ^
                               (static_cast<unsigned long long>(counter++) << 40);
        for (unsigned char& c : random) {
            c = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string name = TempPrefix(base);
    for (unsigned char c : random) name += kChars[c % (sizeof kChars - 1)];
    return name;
}

// Creates the temporary file exclusively (O_EXCL: never through a planted
// link); -1 with errno set.
int CreateTemp(int dirFd, const std::string& base, std::string* name) {
    for (int tries = 0; tries < 100; ++tries) {
        *name = TempName(base);
        const int fd =
            openat(dirFd, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Room for size bytes, so that writing them cannot fail for lack of space;
// the file's length and bytes stay as they are where the file system can
// reserve without them (posix_fallocate's fallback writes zeros past the
// end, which the caller's restore cuts off again).
bool Reserve(int fd, size_t size, size_t oldSize) {
    if (size <= oldSize) return true;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    const int err =
        posix_fallocate(fd, static_cast<off_t>(oldSize), static_cast<off_t>(size - oldSize));
    if (err == 0) return true;
    errno = err;
    return false;
}

// Puts the old bytes back after a failed write in place.
bool Restore(int fd, const std::string& old) {
    return WriteAll(fd, old.data(), old.size(), 0) &&
           ftruncate(fd, static_cast<off_t>(old.size())) == 0 && fsync(fd) == 0;
}

// Rewrites the file through its own inode, for what a new file cannot be:
// several hard links, or an owner or mode a new file cannot get. The new
// size is reserved first and the old bytes are put back when any write
// fails; only a cut in the middle can leave the file torn.
bool WriteInPlace(int fd, const std::string& old, const std::string& bytes, const std::string& path,
                  std::string* error) {
    if (!Reserve(fd, bytes.size(), old.size())) {
        *error = Reason("cannot make room in", path, errno);
        // posix_fallocate's zeros past the old end, where it wrote some.
        if (ftruncate(fd, static_cast<off_t>(old.size())) != 0)
            *error += "; cannot cut it back: " + std::string(std::strerror(errno));
        return false;
    }
    const size_t half = bytes.size() / 2;
    bool ok = WriteAll(fd, bytes.data(), half, 0);
    if (ok && Interrupted(AtomicWriteStage::kMidWrite, path)) {
        *error = "interrupted";
        return false;
    }
    ok = ok && WriteAll(fd, bytes.data() + half, bytes.size() - half, static_cast<off_t>(half)) &&
         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    if (ok) return true;
    const int err = errno;
    *error = Reason("cannot write", path, err);
    if (!Restore(fd, old))
        *error += "; the old bytes could not be put back: " + std::string(std::strerror(errno));
    return false;
}

enum class Outcome { kDone, kFailed, kChanged };

// One attempt under the lock; kChanged when the file was replaced by a writer
// that does not lock between reading it and renaming over it.
Outcome Attempt(int dirFd, const std::string& path, const std::string& base, bool mayCreate,
                const std::function<bool(const std::string*, std::string*)>& change,
                std::string* error) {
    Current cur;
    // A file over the cap is never read; a copy (a repair, a backup) may
    // still replace it whole, as what it held does not count.
    if (!ReadCurrent(dirFd, base, path, &cur, error) && !(cur.tooLarge && mayCreate))
        return Outcome::kFailed;
    error->clear();
    if (!cur.exists && !mayCreate) {
        *error = Reason("cannot open", path, ENOENT);
        return Outcome::kFailed;
    }

    std::string replacement;
    if (!change(cur.exists && !cur.tooLarge ? &cur.bytes : nullptr, &replacement)) {
        error->clear();
        return Outcome::kFailed;
    }

    // Opening for writing decides as "w" would (permissions, a read-only
    // file system), after the change as there, without truncating yet.
    UniqueFd writable;
    if (cur.exists) {
        writable.Reset(openat(dirFd, base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (writable.fd < 0) {
            *error = Reason("cannot open", path, errno);
            return Outcome::kFailed;
        }
        struct stat now;
        if (fstat(writable.fd, &now) != 0 || !SameFile(now, cur.st)) return Outcome::kChanged;
    }
    if (cur.exists && !cur.tooLarge && replacement == cur.bytes) return Outcome::kDone;

    if (AtomicWriteRaceHook hook = g_race.load()) hook(path);

    const mode_t mode = cur.exists ? (cur.st.st_mode & 07777) : 0644;
    // Several hard links must all see the change: only the inode can.
    bool inPlace = cur.exists && cur.st.st_nlink > 1;
    if (inPlace && cur.tooLarge) {
        // Its old bytes could not be put back after a failed write.
        *error = TooLargeReason(path);
        return Outcome::kFailed;
    }
    UniqueFd temp;
    std::string tempName;
    if (!inPlace) {
        temp.Reset(CreateTemp(dirFd, base, &tempName));
        if (temp.fd < 0) {
            const int err = errno;
            // A folder this process may not create in holds a file it may
            // write: the old inode is the only way. Lack of space, inodes or
            // descriptors is a failed edit, never a reason to risk the file.
            if (!cur.exists || cur.tooLarge || (err != EACCES && err != EPERM)) {
                *error = Reason("cannot create a temporary file beside", path, err);
                return Outcome::kFailed;
            }
            inPlace = true;
        } else {
            bool keep = fchmod(temp.fd, mode) == 0;
            if (keep && cur.exists && (cur.st.st_uid != geteuid() || cur.st.st_gid != getegid()))
                keep = fchown(temp.fd, cur.st.st_uid, cur.st.st_gid) == 0;
            if (!keep) {
                // Owner or mode could not be given to a new file: the old
                // inode keeps them when written in place.
                if (!cur.exists || cur.tooLarge) {
                    const int err = errno;
                    temp.Reset();
                    unlinkat(dirFd, tempName.c_str(), 0);
                    *error = Reason("cannot give the mode to", path, err);
                    return Outcome::kFailed;
                }
                temp.Reset();
                unlinkat(dirFd, tempName.c_str(), 0);
                tempName.clear();
                inPlace = true;
            }
        }
    }

    if (inPlace) {
        if (Interrupted(AtomicWriteStage::kAfterCreate, path)) {
            *error = "interrupted";
            return Outcome::kFailed;
        }
        return WriteInPlace(writable.fd, cur.bytes, replacement, path, error) ? Outcome::kDone
                                                                              : Outcome::kFailed;
    }

    auto discard = [&](const std::string& why) {
        temp.Reset();
        unlinkat(dirFd, tempName.c_str(), 0);
        *error = why;
        return Outcome::kFailed;
    };
    if (Interrupted(AtomicWriteStage::kAfterCreate, path)) {
        *error = "interrupted";
        return Outcome::kFailed;
    }
    const size_t half = replacement.size() / 2;
    if (!WriteAll(temp.fd, replacement.data(), half, -1))
        return discard(Reason("cannot write", path, errno));
    if (Interrupted(AtomicWriteStage::kMidWrite, path)) {
        *error = "interrupted";
        return Outcome::kFailed;
    }
    if (!WriteAll(temp.fd, replacement.data() + half, replacement.size() - half, -1))
        return discard(Reason("cannot write", path, errno));
    if (fsync(temp.fd) != 0) return discard(Reason("cannot flush", path, errno));
    if (close(temp.Release()) != 0) return discard(Reason("cannot write", path, errno));
    if (Interrupted(AtomicWriteStage::kBeforeRename, path)) {
        *error = "interrupted";
        return Outcome::kFailed;
    }

    struct stat now;
    const bool present = fstatat(dirFd, base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (present != cur.exists || (present && !SameFile(now, cur.st))) {
        unlinkat(dirFd, tempName.c_str(), 0);
        return Outcome::kChanged;
    }
    if (renameat(dirFd, tempName.c_str(), dirFd, base.c_str()) != 0)
        return discard(Reason("cannot replace", path, errno));
    if (Interrupted(AtomicWriteStage::kAfterRename, path)) {
        *error = "interrupted";
        return Outcome::kFailed;
    }
    // The new name is not on the disk until the folder is: a failed flush
    // is a failed rewrite (the file holds the new bytes for now).
    if (fsync(dirFd) != 0) {
        *error = Reason("cannot flush the folder of", path, errno);
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

// A rewrite in a dry run: the file read and the change asked, nothing
// locked, removed or written.
bool Pretend(const std::string& realPath, bool mayCreate,
             const std::function<bool(const std::string*, std::string*)>& change,
             std::string* error) {
    std::string bytes, replacement;
    const bool exists = ReadRegularFile(realPath, kMaxConfigFileSize, &bytes, error);
    if (!exists && (!mayCreate || access(realPath.c_str(), F_OK) == 0 || errno != ENOENT))
        return false;
    if (!change(exists ? &bytes : nullptr, &replacement)) {
        error->clear();
        return false;
    }
    error->clear();
    if (WriteListener listener = g_dryListener.load();
        listener && (!exists || replacement != bytes))
        listener(realPath, replacement);
    return true;
}

bool Lock(int dirFd, const std::string& path, std::string* error) {
    int locked;
    while ((locked = flock(dirFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) *error = Reason("cannot lock the folder of", path, errno);
    return locked == 0;
}

bool Rewrite(const std::string& realPath, bool mayCreate,
             const std::function<bool(const std::string*, std::string*)>& change,
             std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    error->clear();
    if (g_dryRun.load()) return Pretend(realPath, mayCreate, change, error);
    std::string written;  // for the listener, when the rewrite changes the file
    bool changes = false;
    const auto noting = [&](const std::string* current, std::string* out) {
        if (!change(current, out)) return false;
        changes = current == nullptr || *out != *current;
        if (changes) written = *out;
        return true;
    };
    if (realPath.empty()) {
        *error = Reason("cannot open", "\"\"", ENOENT);
        return false;
    }
    // The folder once, beneath the board root; the lock, the temporary file
    // and the rename all relative to it.
    FolderOf folder;
    if (!OpenFolderOf(realPath, &folder)) {
        *error = Reason("cannot open", realPath, errno);
        return false;
    }
    UniqueFd dirFd(folder.fd);
    const std::string& target = folder.shown;
    const std::string& base = folder.name;
    if (!Lock(dirFd.fd, target, error)) return false;
    RemoveLeftovers(dirFd.fd, base);
    // Once more when the file changed under a writer that does not lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (Attempt(dirFd.fd, target, base, mayCreate, noting, error)) {
            case Outcome::kDone:
                if (WriteListener listener = g_listener.load(); listener && changes)
                    listener(realPath, written);
                return true;
            case Outcome::kFailed:
                return false;
            case Outcome::kChanged:
                break;
        }
    }
    *error = target + " was changed by another writer while being rewritten";
    return false;
}

}  // namespace

void SetWriterDryRun(bool on) { g_dryRun = on; }
bool WriterDryRun() { return g_dryRun.load(); }
void SetWriteListener(WriteListener listener) { g_listener = listener; }
void SetDryRunListener(WriteListener listener) { g_dryListener = listener; }

bool IsWriterTempName(const std::string& name, const std::string& targetName) {
    const std::string prefix = TempPrefix(targetName);
    return name.size() == prefix.size() + kTempRandom &&
           name.compare(0, prefix.size(), prefix) == 0;
}

bool IsAnyWriterTempName(const std::string& name) {
    const size_t infix = sizeof kTempInfix - 1;
    if (name.size() < 2 + infix + kTempRandom || name[0] != '.') return false;
    const size_t at = name.size() - kTempRandom - infix;
    if (name.compare(at, infix, kTempInfix) != 0) return false;
    for (size_t i = name.size() - kTempRandom; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string TooLargeReason(const std::string& realPath) {
    return "cannot open " + realPath + ": larger than " + std::to_string(kMaxConfigFileSize) +
           " bytes";
}

namespace {

// The names in the folder open on dirFd that the writer gives its temporary
// files, read from its start (rewind: it was read before). *type (when
// given) gets the listed type of the entry named watch, DT_UNKNOWN when the
// listing has none, and stays untouched when the folder has no such entry.
std::vector<std::string> TempNamesIn(int dirFd, bool rewind, const std::string* watch = nullptr,
                                     unsigned char* type = nullptr) {
    std::vector<std::string> names;
    if (rewind && lseek(dirFd, 0, SEEK_SET) != 0) return names;
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        // The system call itself: C libraries before glibc 2.30 lack a wrapper.
        const long n = syscall(SYS_getdents64, dirFd, buf, sizeof buf);
        // A listing cut short says nothing of a name it did not reach.
        if (n < 0 && type != nullptr) *type = DT_UNKNOWN;
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            if (e->d_name[0] == '.' && IsAnyWriterTempName(e->d_name)) names.push_back(e->d_name);
            if (watch != nullptr && *watch == e->d_name) *type = e->d_type;
            at += e->d_reclen;
        }
    }
    return names;
}

// The folder the file finally lies in, its links followed, as the scan
// notes it.
std::string FolderPart(const FolderOf& folder) {
    return folder.shown.substr(0, folder.shown.find_last_of('/') + 1);
}

bool Scanned(const std::vector<std::string>* scanned, const std::string& dir) {
    return scanned != nullptr && std::find(scanned->begin(), scanned->end(), dir) != scanned->end();
}

// The usual case: the folder of the path as it stands, whose own listing
// says the file is no link (in place of a look at the name). False with
// nothing open where that does not hold: the caller follows the links.
bool ListUsualFolder(const std::string& realPath, const std::vector<std::string>* scanned,
                     FolderOf* folder, bool* seen, std::vector<std::string>* temps) {
    if (!OpenFolderOfUnchecked(realPath, folder)) return false;
    UniqueFd dirFd(folder->fd);
    *seen = Scanned(scanned, FolderPart(*folder));
    if (*seen) {
        if (NamesALink(*folder)) return false;
    } else {
        unsigned char type = DT_REG;  // the name missing: nothing to follow
        *temps = TempNamesIn(dirFd.fd, false, &folder->name, &type);
        if (type == DT_LNK || (type == DT_UNKNOWN && NamesALink(*folder))) return false;
    }
    folder->fd = dirFd.Release();
    return true;
}

}  // namespace

int RemoveWriterLeftovers(const std::string& realPath, std::vector<std::string>* scanned,
                          FolderOf* usual) {
    if (g_dryRun.load()) return 0;
    FolderOf folder;
    bool seen = false;
    std::vector<std::string> temps;
    if (!ListUsualFolder(realPath, scanned, &folder, &seen, &temps)) {
        if (!OpenFolderOf(realPath, &folder)) return 0;
        seen = Scanned(scanned, FolderPart(folder));
        if (!seen) temps = TempNamesIn(folder.fd, false);
    }
    UniqueFd dirFd(folder.fd);
    // Its shown path is the path itself only when no link was followed to
    // its end: then the name in it is the file the path opens.
    auto handOver = [&]() {
        if (usual == nullptr || folder.shown != realPath) return;
        usual->fd = dirFd.Release();
        usual->name = folder.name;
        usual->shown = folder.shown;
    };
    if (seen) {
        handOver();
        return 0;
    }
    if (scanned != nullptr) scanned->push_back(FolderPart(folder));
    // A folder without such a name (the usual case) needs no lock: nothing
    // would be removed. One with some is read again under the lock, where no
    // writer of this folder is between creating and renaming a temporary
    // file: every one found then is a leftover.
    if (temps.empty()) {
        handOver();
        return 0;
    }
    std::string error;
    if (!Lock(dirFd.fd, folder.shown, &error)) return 0;
    int removed = 0;
    for (const std::string& name : TempNamesIn(dirFd.fd, true)) {
        struct stat st;
        if (fstatat(dirFd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            unlinkat(dirFd.fd, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

bool RewriteFile(const std::string& realPath,
                 const std::function<bool(const std::string&, std::string*)>& change,
                 std::string* error) {
    return Rewrite(
        realPath, false,
        [&](const std::string* current, std::string* out) { return change(*current, out); }, error);
}

bool RewriteOrCreateFile(const std::string& realPath,
                         const std::function<bool(const std::string*, std::string*)>& change,
                         std::string* error) {
    return Rewrite(realPath, true, change, error);
}

bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes,
                           std::string* error) {
    return Rewrite(
        realPath, true,
        [&](const std::string*, std::string* out) {
            *out = bytes;
            return true;
        },
        error);
}

bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes) {
    return ReplaceFileAtomically(realPath, bytes, nullptr);
}

std::FILE* OpenRegularFile(const std::string& realPath, const char* mode) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = OpenRealPath(realPath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = err;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

bool ReadRegularFile(const std::string& realPath, size_t maxSize, std::string* bytes,
                     std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    UniqueFd f(OpenRealPath(realPath, O_RDONLY | O_NONBLOCK));
    if (f.fd < 0) {
        *error = Reason("cannot open", realPath, errno);
        return false;
    }
    struct stat st;
    if (fstat(f.fd, &st) != 0) {
        *error = Reason("cannot open", realPath, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = realPath + " is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        *error = maxSize == kMaxConfigFileSize
                     ? TooLargeReason(realPath)
                     : realPath + " is larger than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    if (!ReadToEnd(f.fd, maxSize, bytes)) {
        *error = Reason("cannot read", realPath, errno);
        return false;
    }
    return true;
}

}  // namespace files
