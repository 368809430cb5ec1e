#include "BoardRoot.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "AtomicFile.h"
#include "TestSeams.h"
#include "UniqueFd.h"

namespace files {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path

std::atomic<bool> g_noOpenat2{false};

bool Within(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The longest existing leading part of path with its links and ".." resolved
// by name, followed by the rest as it stands (a missing file may still be
// created): where a shell would take the path.
std::string Resolved(const std::string& path) {
    std::string head = path, tail;
    for (;;) {
        char buf[PATH_MAX];
        if (realpath(head.c_str(), buf) != nullptr) {
            std::string out(buf);
            if (!tail.empty()) out += (out == "/" ? "" : "/") + tail;
            return out;
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return path;
        tail = head.substr(slash + 1) + (tail.empty() ? "" : "/" + tail);
        head.resize(slash);
    }
}

// The root as this thread last saw the variable: resolved and opened once
// for each value it takes. Whether the folder is still there is asked only
// when something under it fails (Refreshed): a removed root gives nothing.
struct Root {
    std::string seen;
    std::string prefix;    // what paths under the root start with
    std::string realRoot;  // "/" when there is none
    int fd = -1;           // O_PATH of the root
    std::string fenceSeen;
    std::vector<std::string> fences;  // real paths
    ~Root() {
        if (fd >= 0) close(fd);
    }
};

// Whether an environment value differs from the one last seen (unset and
// empty are the same), without building a string for the common answer.
bool Differs(const char* value, const std::string& seen) {
    return value == nullptr ? !seen.empty() : std::strcmp(value, seen.c_str()) != 0;
}

void Resolve(Root& r, const char* env) {
    const std::string value = env != nullptr ? env : "";
    r.seen = value;
    std::string base = value;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (value.empty() || base.empty()) {
        r.prefix.clear();
        r.realRoot = "/";
    } else {
        r.realRoot = Resolved(base);
        // A relative root is taken as the folder it names now.
        r.prefix = base[0] == '/' ? base : r.realRoot;
    }
    if (r.fd >= 0) close(r.fd);
    r.fd = -1;
    if (r.realRoot != "/") r.fd = open(r.prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Root& ThisThreadsRoot() {
    thread_local Root r;
    return r;
}

// The root's and the fence's variables, as getenv finds each (the first
// entry of its name), in one pass over the environment: both names begin
// alike, and every board path asks for both.
void RootVariables(const char** root, const char** fence) {
    static const char kRoot[] = "SYSTEMINFO_ROOT";
    static const char kFence[] = "_FENCE=";
    constexpr size_t kRootLen = sizeof kRoot - 1, kFenceLen = sizeof kFence - 1;
    *root = *fence = nullptr;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* entry = *e;
        if (entry[0] != kRoot[0] || entry[1] != kRoot[1] ||
            std::strncmp(entry, kRoot, kRootLen) != 0)
            continue;
        const char* rest = entry + kRootLen;
        if (*rest == '=' && *root == nullptr) {
            *root = rest + 1;
        } else if (std::strncmp(rest, kFence, kFenceLen) == 0 && *fence == nullptr) {
            *fence = rest + kFenceLen;
        }
        if (*root != nullptr && *fence != nullptr) return;
    }
}

const Root& CurrentRoot() {
    Root& r = ThisThreadsRoot();
    const char *env, *fence;
    RootVariables(&env, &fence);
    if (Differs(env, r.seen) || (r.fd < 0 && r.realRoot != "/")) Resolve(r, env);
    if (Differs(fence, r.fenceSeen)) {
        const std::string fenceValue = fence != nullptr ? fence : "";
        r.fenceSeen = fenceValue;
        r.fences.clear();
        for (size_t start = 0; start <= fenceValue.size();) {
            size_t end = fenceValue.find(':', start);
            if (end == std::string::npos) end = fenceValue.size();
            if (end > start) r.fences.push_back(Resolved(fenceValue.substr(start, end - start)));
            start = end + 1;
        }
    }
    return r;
}

// After a failure under the root: whether its folder was removed (or its
// descriptor lost) since it was opened, in which case the root is resolved
// and opened again and the caller tries once more. errno is kept.
bool Refreshed(const Root& root) {
    Root& r = ThisThreadsRoot();
    if (&root != &r || r.realRoot == "/") return false;
    const int saved = errno;
    struct stat st;
    const bool stale = r.fd < 0 || fstat(r.fd, &st) != 0 || st.st_nlink == 0;
    if (stale) Resolve(r, std::getenv("SYSTEMINFO_ROOT"));
    errno = saved;
    return stale;
}

bool HasRoot(const Root& r) { return r.realRoot != "/"; }

std::string Join(const Root& r, const char* path) {
    if (!HasRoot(r)) return path;
    // A relative path is taken under the root, never from the current folder.
    return r.prefix + (path[0] == '/' ? "" : "/") + path;
}

// Whether a joined path, resolved by name as a shell would, leads outside
// the root and its fences.
bool Outside(const Root& r, const std::string& joined) {
    if (!HasRoot(r)) return false;
    const std::string real = Resolved(joined);
    bool inside = Within(real, r.realRoot);
    for (const std::string& fence : r.fences) inside = inside || Within(real, fence);
    return !inside;
}

// The part of a real path below the root; false when it lies elsewhere.
bool UnderRoot(const Root& r, const std::string& real, std::string* rel) {
    if (!HasRoot(r)) return false;
    for (const std::string* base : {&r.prefix, &r.realRoot}) {
        if (Within(real, *base)) {
            *rel = real.substr(base->size());
            return true;
        }
    }
    return false;
}

// extraResolve: RESOLVE_NO_SYMLINKS asks for a path walked without links,
// whose failures (ENOENT, ENOTDIR) then need no walk of their own to confirm.
int Openat2(int dirFd, const std::string& rel, int flags, mode_t mode,
            unsigned long long extraResolve = 0) {
#ifdef SYS_openat2
    if (!g_noOpenat2.load() && !seams::g_boardWalkOnly.load()) {
        struct open_how how = {};
        how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS | extraResolve;
        // Relative to the root, as the kernel takes an absolute one there.
        const size_t start = rel.find_first_not_of('/');
        const char* p = start == std::string::npos ? "." : rel.c_str() + start;
        for (int tries = 0; tries < 3; ++tries) {
            const long fd = syscall(SYS_openat2, dirFd, p, &how, sizeof how);
            if (fd >= 0) return static_cast<int>(fd);
            // EAGAIN: a rename raced with ".."; the kernel asks for a retry.
            if (errno != EAGAIN) break;
        }
        // ENOSYS: an older kernel or an emulator; EPERM: a filter refusing it.
        if (errno == ENOSYS || errno == EPERM) {
            g_noOpenat2 = true;
        } else {
            return -1;
        }
    }
#endif
    errno = ENOSYS;
    return -1;
}

std::deque<std::string> Parts(const std::string& path) {
    std::deque<std::string> out;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::string part = path.substr(start, end - start);
            if (part != ".") out.push_back(std::move(part));
        }
        start = end + 1;
    }
    return out;
}

// The walk of a path's parts from a folder that stands for "/": each part
// opened without following links, each link read and its text walked in
// its place, ".." back to the folder it came from and never above the
// start. Where the path ends is the folder and the name found there.
class Walk {
public:
    explicit Walk(const Root& root) : root_(root) {}
    ~Walk() { CloseAll(); }

    // followLast: a link at the end is followed too (the writer keeps the
    // link and replaces its target). False with errno set.
    bool Run(const std::string& rel, bool followLast) {
        if (!Restart(RootFd(), root_.prefix)) return false;
        std::deque<std::string> todo = Parts(rel);
        int hops = 0;
        name_ = ".";
        while (!todo.empty()) {
            std::string part = std::move(todo.front());
            todo.pop_front();
            const bool last = todo.empty();
            if (part == "..") {
                if (dirs_.size() > 1) {
                    close(dirs_.back());
                    dirs_.pop_back();
                    names_.pop_back();
                }
                name_ = ".";
                continue;
            }
            UniqueFd fd(openat(dirs_.back(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (fd.fd < 0) {
                if (errno == ENOENT && last) {
                    name_ = part;
                    return true;
                }
                return false;
            }
            struct stat st;
            if (fstat(fd.fd, &st) != 0) return false;
            if (S_ISLNK(st.st_mode) && (!last || followLast)) {
                if (++hops > kMaxLinks) {
                    errno = ELOOP;
                    return false;
                }
                std::string target(PATH_MAX, '\0');
                const ssize_t n = readlinkat(fd.fd, "", &target[0], target.size());
                if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
                    if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
                    return false;
                }
                target.resize(static_cast<size_t>(n));
                std::deque<std::string> more = Parts(target);
                if (target[0] == '/' && !Jump(&target, &more)) return false;
                todo.insert(todo.begin(), more.begin(), more.end());
                name_ = ".";
                continue;
            }
            if (last) {
                name_ = part;
                return true;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            dirs_.push_back(fd.Release());
            names_.push_back(part);
        }
        return true;
    }

    int Folder() const { return dirs_.back(); }
    const std::string& Name() const { return name_; }
    std::string Shown() const {
        std::string out = base_;
        for (const std::string& n : names_)
            out += (out.empty() || out.back() != '/' ? "/" : "") + n;
        if (name_ != ".") out += (out.empty() || out.back() != '/' ? "/" : "") + name_;
        return out.empty() ? "/" : out;
    }

private:
    int RootFd() const { return root_.fd; }

    // The root's own descriptor starts a walk as it is, never closed here.
    void CloseAll() {
        for (size_t i = ownsStart_ ? 0 : 1; i < dirs_.size(); ++i) close(dirs_[i]);
        dirs_.clear();
    }

    bool Restart(int fd, const std::string& shown) {
        CloseAll();
        names_.clear();
        ownsStart_ = fd < 0;
        const int start = fd >= 0 ? fd : open(shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (start < 0) return false;
        dirs_.push_back(start);
        base_ = shown;
        return true;
    }

    // An absolute link: under the root, as RESOLVE_IN_ROOT takes it, unless
    // it names the root's own host path or a fence folder.
    bool Jump(std::string* target, std::deque<std::string>* more) {
        std::string rel;
        if (UnderRoot(root_, *target, &rel)) {
            *more = Parts(rel);
            return Restart(RootFd(), root_.prefix);
        }
        for (const std::string& fence : root_.fences) {
            if (!Within(*target, fence)) continue;
            *more = Parts(target->substr(fence.size()));
            return Restart(-1, fence);
        }
        return Restart(RootFd(), root_.prefix);
    }

    const Root& root_;
    std::vector<int> dirs_;  // from the start down; dirs_[0] never left upwards
    bool ownsStart_ = false;
    std::vector<std::string> names_;
    std::string base_;
    std::string name_;
};

// Opens a path below the root: openat2 where the kernel has it, the walk
// where it does not or where a link to the root's host path or to a fence
// folder may have led it astray.
int OpenInRoot(const Root& root, const std::string& rel, int flags, mode_t mode) {
    if (root.fd < 0) return -1;
    // First without links, the usual tree: a path that fails there met no
    // link on the way, so the walk would fail alike (ELOOP: it met one).
    int fd = Openat2(root.fd, rel, flags, mode, RESOLVE_NO_SYMLINKS);
    if (fd >= 0 || (errno != ELOOP && errno != ENOSYS)) return fd;
    fd = Openat2(root.fd, rel, flags, mode);
    if (fd >= 0) return fd;
    if (errno != ENOSYS && errno != ENOENT && errno != ENOTDIR) return -1;
    const int saved = errno;
    Walk walk(root);
    if (!walk.Run(rel, (flags & O_NOFOLLOW) == 0)) {
        if (saved != ENOSYS && errno == ENOENT) errno = saved;
        return -1;
    }
    return openat(walk.Folder(), walk.Name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

std::string BoardFile(const char* path) {
    if (path == nullptr) return std::string();
    return Join(CurrentRoot(), path);
}

namespace {

// Outside, asked again of a root opened afresh when its folder went away.
bool OutsideRoot(const Root& root, const std::string& joined) {
    return Outside(root, joined) && (!Refreshed(root) || Outside(root, joined));
}

}  // namespace

bool LiesOutsideRoot(const char* path) {
    if (path == nullptr) return false;
    const Root& root = CurrentRoot();
    return OutsideRoot(root, Join(root, path));
}

std::string BoardPath(const char* path) {
    if (path == nullptr) return std::string();
    const Root& root = CurrentRoot();
    const std::string joined = Join(root, path);
    if (!OutsideRoot(root, joined)) return joined;
    std::fprintf(stderr, "ERROR: %s lies outside the board root %s; taken as missing.\n", path,
                 root.realRoot.c_str());
    return std::string();
}

int OpenBoardFile(const char* path, int flags, std::string* real) {
    if (path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    const Root& root = CurrentRoot();
    if (real != nullptr) *real = Join(root, path);
    if (!HasRoot(root)) return open(path, flags | O_CLOEXEC);
    const int fd = OpenInRoot(root, path, flags, 0);
    return fd >= 0 || !Refreshed(root) ? fd : OpenInRoot(root, path, flags, 0);
}

int OpenInFolder(const FolderOf& folder, const char* path, int flags, std::string* real) {
    if (folder.fd < 0 || path == nullptr) return OpenBoardFile(path, flags, real);
    if (real != nullptr) *real = BoardFile(path);
    const int fd = openat(folder.fd, folder.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || (errno != ELOOP && errno != ENOENT && errno != ENOTDIR)) return fd;
    return OpenBoardFile(path, flags, real);
}

int OpenRealPath(const std::string& realPath, int flags, mode_t mode) {
    const Root& root = CurrentRoot();
    std::string rel;
    if (!UnderRoot(root, realPath, &rel)) return open(realPath.c_str(), flags | O_CLOEXEC, mode);
    const int fd = OpenInRoot(root, rel, flags, mode);
    return fd >= 0 || !Refreshed(root) ? fd : OpenInRoot(root, rel, flags, mode);
}

namespace {

void SplitLast(const std::string& path, std::string* dir, std::string* name) {
    const size_t slash = path.find_last_of('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without a root: the folder by name as the Parts open files, then the
// links at the end followed from the folder opened (a relative one) or by
// name (an absolute one), so the link stays and its target is replaced.
bool OpenFolderByName(const std::string& path, FolderOf* out) {
    std::string dir, name;
    SplitLast(path, &dir, &name);
    UniqueFd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string shown = path;
    for (int hops = 0;; ++hops) {
        if (dirFd.fd < 0) return false;
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR;
            return false;
        }
        struct stat st;
        if (fstatat(dirFd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (hops >= kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlinkat(dirFd.fd, name.c_str(), &target[0], target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<size_t>(n));
        std::string linkDir;
        SplitLast(target, &linkDir, &name);
        if (target[0] == '/') {
            dirFd.Reset(open(linkDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            shown = target;
        } else {
            dirFd.Reset(openat(dirFd.fd, linkDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            shown = shown.substr(0, shown.find_last_of('/') + 1) + target;
        }
    }
    out->fd = dirFd.Release();
    out->name = name;
    out->shown = shown;
    return true;
}

}  // namespace

namespace {

// The folder of the last part through openat2, that part left unlooked at:
// the usual case in one call.
bool OpenParentInRoot(const Root& root, const std::string& realPath, const std::string& rel,
                      FolderOf* out) {
    std::string dir, name;
    SplitLast(rel, &dir, &name);
    if (name.empty() || name == "." || name == "..") return false;
    const int fd = Openat2(root.fd, dir, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return false;
    out->fd = fd;
    out->name = name;
    out->shown = realPath;
    return true;
}

bool OpenFolderInRoot(const Root& root, const std::string& realPath, const std::string& rel,
                      FolderOf* out) {
    // The common case: a file in it that is no link.
    if (OpenParentInRoot(root, realPath, rel, out)) {
        if (!NamesALink(*out)) return true;
        close(out->fd);
        out->fd = -1;
    }
    Walk walk(root);
    if (!walk.Run(rel, true)) return false;
    if (walk.Name() == ".") {
        errno = EISDIR;
        return false;
    }
    const int fd = openat(walk.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    out->fd = fd;
    out->name = walk.Name();
    out->shown = walk.Shown();
    return true;
}

}  // namespace

bool NamesALink(const FolderOf& folder) {
    struct stat st;
    return fstatat(folder.fd, folder.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? S_ISLNK(st.st_mode)
               : errno != ENOENT;
}

bool OpenFolderOfUnchecked(const std::string& realPath, FolderOf* out) {
    const Root& root = CurrentRoot();
    std::string rel;
    return UnderRoot(root, realPath, &rel) && OpenParentInRoot(root, realPath, rel, out);
}

bool OpenFolderOf(const std::string& realPath, FolderOf* out) {
    const Root& root = CurrentRoot();
    std::string rel;
    if (!UnderRoot(root, realPath, &rel)) return OpenFolderByName(realPath, out);
    return OpenFolderInRoot(root, realPath, rel, out) ||
           (Refreshed(root) && OpenFolderInRoot(root, realPath, rel, out));
}

bool ReadBoardRegularFile(const char* path, size_t limit, std::string* bytes, size_t* size) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it changes
    // nothing for the regular file read then.
    std::string real;
    UniqueFd fd(OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &real));
    if (fd.fd < 0) return false;
    struct stat st;
    if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxConfigFileSize) {
        std::fprintf(stderr, "%s\n", TooLargeReason(real).c_str());
        errno = EFBIG;
        return false;
    }
    const size_t known = static_cast<size_t>(st.st_size);
    if (size != nullptr) *size = known;
    // The size fstat gives is the whole file (replaced by rename, never
    // grown in place); a file that tells none (as in /proc) is read to its end.
    const size_t want = known > 0 && known < limit ? known : limit;
    const size_t step = known > 0 ? want : 4096;
    bytes->clear();
    for (;;) {
        const size_t have = bytes->size();
        if (have >= want) break;
        bytes->resize(have + std::min(step, want - have));
        const ssize_t got = read(fd.fd, &(*bytes)[have], bytes->size() - have);
        if (got < 0 && errno == EINTR) {
            bytes->resize(have);
            continue;
        }
        bytes->resize(have + static_cast<size_t>(got > 0 ? got : 0));
        if (got < 0) {
            // The caller goes on with what was read, as with a file cut
            // short; the error itself is said here.
            std::fprintf(stderr, "cannot read %s: %s\n", real.c_str(), std::strerror(errno));
            break;
        }
        if (got == 0) break;
    }
    return true;
}

}  // namespace files
