#include "BoardRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace files {

namespace {

// The path an existing file has with its links and ".." resolved: the
// kernel resolves it once on open, and /proc names the result, in three
// system calls where realpath makes one for each part of the path.
bool RealPathOf(const std::string& path, char (&buf)[PATH_MAX]) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buf, sizeof buf - 1);
    close(fd);
    if (n > 0 && n < static_cast<ssize_t>(sizeof buf) - 1 && buf[0] == '/') {
        buf[n] = '\0';
        return true;
    }
    return realpath(path.c_str(), buf) != nullptr;  // no /proc
}

// The longest existing leading part of path with its links and ".." resolved,
// followed by the rest as it stands (a missing file may still be created).
std::string Resolved(const std::string& path) {
    std::string head = path, tail;
    for (;;) {
        char buf[PATH_MAX];
        if (RealPathOf(head, buf)) {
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

bool Within(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The path under the root, unchecked, and the root's real path ("/" when
// there is none: paths stay as they are).
struct Joined {
    std::string path;
    std::string realRoot;
};

Joined Join(const char* path) {
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    if (root == nullptr || root[0] == '\0') return {path, "/"};
    // The root itself may be given relative or through a link; it is
    // resolved once for each value the variable takes.
    thread_local std::string rootSeen, base, realRoot;
    if (rootSeen != root) {
        rootSeen = root;
        base = root;
        while (!base.empty() && base.back() == '/') base.pop_back();
        realRoot = Resolved(base.empty() ? "/" : base);
    }
    if (realRoot == "/") return {path, "/"};
    // A relative path is taken under the root, never from the current folder.
    const std::string& prefix = base[0] == '/' ? base : realRoot;
    return {prefix + (path[0] == '/' ? "" : "/") + path, realRoot};
}

// Whether a resolved path lies in the root or in a folder that its links
// lead into (the tool's overlay names them); the message when it does not.
bool Fenced(const char* path, const std::string& real, const std::string& realRoot) {
    bool inside = Within(real, realRoot);
    if (const char* also = std::getenv("SYSTEMINFO_ROOT_FENCE")) {
        std::string list(also);
        for (size_t start = 0; !inside && start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) inside = Within(real, Resolved(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (!inside)
        std::fprintf(stderr, "ERROR: %s lies outside the board root %s; taken as missing.\n", path,
                     realRoot.c_str());
    return inside;
}

}  // namespace

std::string BoardPath(const char* path) {
    if (path == nullptr) return std::string();
    Joined j = Join(path);
    if (j.realRoot == "/") return j.path;
    return Fenced(path, Resolved(j.path), j.realRoot) ? j.path : std::string();
}

int OpenBoardFile(const char* path, int flags, std::string* real) {
    if (path == nullptr) {
        errno = ENOENT;
        return -1;
    }
    Joined j = Join(path);
    if (real != nullptr) *real = j.path;
    const int fd = open(j.path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || j.realRoot == "/") return fd;
    // The file the kernel opened, links and ".." resolved.
    char link[32], buf[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buf, sizeof buf - 1);
    std::string opened;
    if (n > 0 && n < static_cast<ssize_t>(sizeof buf) - 1 && buf[0] == '/')
        opened.assign(buf, static_cast<size_t>(n));
    else
        opened = Resolved(j.path);  // no /proc
    if (Fenced(path, opened, j.realRoot)) return fd;
    close(fd);
    errno = ENOENT;
    return -1;
}

std::FILE* OpenBoardRegularFile(const char* path, const char* mode) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it changes
    // nothing for the regular file read then.
    const int fd = OpenBoardFile(path, O_RDONLY | O_NONBLOCK, nullptr);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, mode);
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace files
