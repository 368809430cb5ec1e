#include "BoardRoot.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// for each value it takes (and again when the folder was removed).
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

const Root& CurrentRoot() {
    thread_local Root r;
    const char* env = std::getenv("SYSTEMINFO_ROOT");
    const std::string value = env != nullptr ? env : "";
    struct stat st;
    const bool stale = r.fd >= 0 && (fstat(r.fd, &st) != 0 || st.st_nlink == 0);
    if (value != r.seen || stale || (r.fd < 0 && r.realRoot != "/")) {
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
    const char* fence = std::getenv("SYSTEMINFO_ROOT_FENCE");
    const std::string fenceValue = fence != nullptr ? fence : "";
    if (fenceValue != r.fenceSeen) {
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

int Openat2(int dirFd, const std::string& rel, int flags, mode_t mode) {
#ifdef SYS_openat2
    if (!g_noOpenat2.load() && !seams::g_boardWalkOnly.load()) {
        struct open_how how = {};
        how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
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
    ~Walk() {
        for (int fd : dirs_) close(fd);
    }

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

    bool Restart(int fd, const std::string& shown) {
        for (int d : dirs_) close(d);
        dirs_.clear();
        names_.clear();
        const int start = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0)
                                  : open(shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    std::vector<std::string> names_;
    std::string base_;
    std::string name_;
};

// Opens a path below the root: openat2 where the kernel has it, the walk
// where it does not or where a link to the root's host path or to a fence
// folder may have led it astray.
int OpenInRoot(const Root& root, const std::string& rel, int flags, mode_t mode) {
    if (root.fd < 0) return -1;
    const int fd = Openat2(root.fd, rel, flags, mode);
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

bool LiesOutsideRoot(const char* path) {
    if (path == nullptr) return false;
    const Root& root = CurrentRoot();
    return Outside(root, Join(root, path));
}

std::string BoardPath(const char* path) {
    if (path == nullptr) return std::string();
    const Root& root = CurrentRoot();
    const std::string joined = Join(root, path);
    if (!Outside(root, joined)) return joined;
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
    return OpenInRoot(root, path, flags, 0);
}

int OpenRealPath(const std::string& realPath, int flags, mode_t mode) {
    const Root& root = CurrentRoot();
    std::string rel;
    if (!UnderRoot(root, realPath, &rel)) return open(realPath.c_str(), flags | O_CLOEXEC, mode);
    return OpenInRoot(root, rel, flags, mode);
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

bool OpenFolderOf(const std::string& realPath, FolderOf* out) {
    const Root& root = CurrentRoot();
    std::string rel;
    if (!UnderRoot(root, realPath, &rel)) return OpenFolderByName(realPath, out);
    std::string dir, name;
    SplitLast(rel, &dir, &name);
    // The common case in one call: the folder through openat2, a file in it
    // that is no link.
    if (!name.empty() && name != "." && name != "..") {
        UniqueFd dirFd(Openat2(root.fd, dir, O_RDONLY | O_DIRECTORY, 0));
        struct stat st;
        if (dirFd.fd >= 0 &&
            (fstatat(dirFd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISLNK(st.st_mode)
                                                                            : errno == ENOENT)) {
            out->fd = dirFd.Release();
            out->name = name;
            out->shown = realPath;
            return true;
        }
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

std::FILE* OpenBoardRegularFile(const char* path, const char* mode) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it changes
    // nothing for the regular file read then.
    std::string real;
    const int fd = OpenBoardFile(path, O_RDONLY | O_NONBLOCK, &real);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxConfigFileSize) {
        close(fd);
        std::fprintf(stderr, "%s\n", TooLargeReason(real).c_str());
        errno = EFBIG;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace files
