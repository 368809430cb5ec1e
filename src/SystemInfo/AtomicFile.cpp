#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TestSeams.h"

namespace files {

namespace {

using seams::g_interrupt;
using seams::g_observer;
using seams::g_race;
std::atomic<bool> g_dryRun{false};
std::atomic<WriteListener> g_listener{nullptr};

constexpr const char kTempInfix[] = ".tmp-";
constexpr size_t kTempRandom = 6;  // mkostemp's XXXXXX
constexpr int kMaxLinks = 40;      // as the kernel's own limit on a path

bool Interrupted(AtomicWriteStage stage, const std::string& realPath) {
    if (AtomicWriteObserver observer = g_observer.load()) observer(stage, realPath);
    return g_interrupt.load() == stage;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    void Reset(int f = -1) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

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

std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names: a symbolic link is followed to its target
// (which may be missing), so the link itself stays.
bool FollowLinks(const std::string& path, std::string* target, std::string* error) {
    std::string p = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        std::string link(4096, '\0');
        ssize_t n = readlink(p.c_str(), &link[0], link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            *error = Reason("cannot follow", p, n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        link.resize(static_cast<size_t>(n));
        p = link[0] == '/' ? link : DirOf(p) + "/" + link;
    }
    *error = Reason("cannot follow", path, ELOOP);
    return false;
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
        if (S_ISREG(st.st_mode) || (!ours && S_ISLNK(st.st_mode)))
            unlinkat(dirFd, name.c_str(), 0);
    }
    closedir(dir);
}

// The file as read under the lock.
struct Current {
    bool exists = false;
    struct stat st {};
    std::string bytes;
};

bool ReadCurrent(int dirFd, const std::string& base, const std::string& path, Current* cur,
                 std::string* error) {
    Fd f(openat(dirFd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
        *error = path + " is larger than " + std::to_string(kMaxConfigFileSize) + " bytes";
        return false;
    }
    if (!ReadToEnd(f.fd, kMaxConfigFileSize, &cur->bytes)) {
        *error = Reason("cannot read", path, errno);
        return false;
    }
    cur->exists = true;
    return true;
}

// Rewrites the file through its own inode: what the Parts do, kept for a file
// whose other hard links must see the change and for a directory where no
// temporary file can be made. A cut here can leave the file torn.
bool WriteInPlace(int fd, const std::string& bytes, const std::string& path, std::string* error) {
    const size_t half = bytes.size() / 2;
    if (!WriteAll(fd, bytes.data(), half, 0)) {
        *error = Reason("cannot write", path, errno);
        return false;
    }
    if (Interrupted(AtomicWriteStage::kMidWrite, path)) {
        *error = "interrupted";
        return false;
    }
    if (!WriteAll(fd, bytes.data() + half, bytes.size() - half, static_cast<off_t>(half)) ||
        ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) {
        *error = Reason("cannot write", path, errno);
        return false;
    }
    return true;
}

enum class Outcome { kDone, kFailed, kChanged };

// One attempt under the lock; kChanged when the file was replaced by a writer
// that does not lock between reading it and renaming over it.
Outcome Attempt(int dirFd, const std::string& path, const std::string& base, bool mayCreate,
                const std::function<bool(const std::string*, std::string*)>& change,
                std::string* error) {
    Current cur;
    if (!ReadCurrent(dirFd, base, path, &cur, error)) return Outcome::kFailed;
    if (!cur.exists && !mayCreate) {
        *error = Reason("cannot open", path, ENOENT);
        return Outcome::kFailed;
    }

    std::string replacement;
    if (!change(cur.exists ? &cur.bytes : nullptr, &replacement)) {
        error->clear();
        return Outcome::kFailed;
    }

    // Opening for writing decides as "w" would (permissions, a read-only
    // file system), after the change as there, without truncating yet.
    Fd writable;
    if (cur.exists) {
        writable.Reset(
            openat(dirFd, base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (writable.fd < 0) {
            *error = Reason("cannot open", path, errno);
            return Outcome::kFailed;
        }
        struct stat now;
        if (fstat(writable.fd, &now) != 0 || !SameFile(now, cur.st)) return Outcome::kChanged;
    }
    if (cur.exists && replacement == cur.bytes) return Outcome::kDone;

    if (AtomicWriteRaceHook hook = g_race.load()) hook(path);

    const mode_t mode = cur.exists ? (cur.st.st_mode & 07777) : 0644;
    const bool linked = cur.exists && cur.st.st_nlink > 1;
    std::string tempTemplate = "." + base + kTempInfix + std::string(kTempRandom, 'X');
    Fd temp;
    std::string tempName;
    if (!linked) {
        // mkostemp creates with O_CREAT|O_EXCL: never through a planted link.
        std::string full = DirOf(path) + "/" + tempTemplate;
        temp.Reset(mkostemp(&full[0], O_CLOEXEC));
        if (temp.fd >= 0) {
            tempName = BaseOf(full);
            bool keep = fchmod(temp.fd, mode) == 0;
            if (keep && cur.exists && (cur.st.st_uid != geteuid() || cur.st.st_gid != getegid()))
                keep = fchown(temp.fd, cur.st.st_uid, cur.st.st_gid) == 0;
            if (!keep) {
                // Owner or mode could not be given to a new file: the old
                // inode keeps them when written in place.
                unlinkat(dirFd, tempName.c_str(), 0);
                temp.Reset();
                tempName.clear();
            }
        }
    }

    if (temp.fd < 0) {
        if (!cur.exists) {
            writable.Reset(openat(dirFd, base.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (writable.fd < 0) {
                *error = Reason("cannot open", path, errno);
                return Outcome::kFailed;
            }
        }
        if (Interrupted(AtomicWriteStage::kAfterCreate, path)) {
            *error = "interrupted";
            return Outcome::kFailed;
        }
        if (!WriteInPlace(writable.fd, replacement, path, error)) return Outcome::kFailed;
        return Outcome::kDone;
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
    if (!WriteAll(temp.fd, replacement.data() + half, replacement.size() - half, -1) ||
        fsync(temp.fd) != 0)
        return discard(Reason("cannot write", path, errno));
    if (close(temp.fd) != 0) {
        temp.fd = -1;
        return discard(Reason("cannot write", path, errno));
    }
    temp.fd = -1;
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
    fsync(dirFd);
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
    return true;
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
    std::string target;
    if (!FollowLinks(realPath, &target, error)) return false;
    const std::string dir = DirOf(target), base = BaseOf(target);

    Fd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.fd < 0) {
        *error = Reason("cannot open", target, errno);
        return false;
    }
    int locked;
    while ((locked = flock(dirFd.fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        *error = Reason("cannot lock the folder of", target, errno);
        return false;
    }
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

bool IsWriterTempName(const std::string& name, const std::string& targetName) {
    const std::string prefix = "." + targetName + kTempInfix;
    return name.size() == prefix.size() + kTempRandom && name.compare(0, prefix.size(), prefix) == 0;
}

bool RewriteFile(const std::string& realPath,
                 const std::function<bool(const std::string&, std::string*)>& change,
                 std::string* error) {
    return Rewrite(
        realPath, false,
        [&](const std::string* current, std::string* out) { return change(*current, out); },
        error);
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
    int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    Fd f(open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
        *error = realPath + " is larger than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    if (!ReadToEnd(f.fd, maxSize, bytes)) {
        *error = Reason("cannot read", realPath, errno);
        return false;
    }
    return true;
}

}  // namespace files
