#include "BoardRoot.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

std::string BoardPath(const char* path) {
    if (path == nullptr) return std::string();
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    if (root == nullptr || root[0] == '\0') return path;
    // The root itself may be given relative or through a link; it is
    // resolved once for each value the variable takes.
    thread_local std::string rootSeen, base, realRoot;
    if (rootSeen != root) {
        rootSeen = root;
        base = root;
        while (!base.empty() && base.back() == '/') base.pop_back();
        realRoot = Resolved(base.empty() ? "/" : base);
    }
    if (realRoot == "/") return path;

    // A relative path is taken under the root, never from the current folder.
    const std::string prefix = base[0] == '/' ? base : realRoot;
    std::string out = prefix + (path[0] == '/' ? "" : "/") + path;
    const std::string real = Resolved(out);
    bool inside = Within(real, realRoot);
    // A root made of links into other trees (the tool's overlay) names them.
    if (const char* also = std::getenv("SYSTEMINFO_ROOT_FENCE")) {
        std::string list(also);
        for (size_t start = 0; !inside && start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) inside = Within(real, Resolved(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (!inside) {
        std::fprintf(stderr, "ERROR: %s lies outside the board root %s; taken as missing.\n", path,
                     realRoot.c_str());
        return std::string();
    }
    return out;
}
