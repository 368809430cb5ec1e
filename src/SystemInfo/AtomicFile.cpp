#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

std::atomic<AtomicWriteStage> g_interrupt{AtomicWriteStage::kNone};
std::atomic<AtomicWriteObserver> g_observer{nullptr};

bool Interrupted(AtomicWriteStage stage, const std::string& realPath) {
    if (AtomicWriteObserver observer = g_observer.load()) observer(stage, realPath);
    return g_interrupt.load() == stage;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDir(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void SetAtomicWriteInterruptForTest(AtomicWriteStage stage) { g_interrupt = stage; }

void SetAtomicWriteObserverForTest(AtomicWriteObserver observer) { g_observer = observer; }

std::string AtomicTempPath(const std::string& realPath) {
    size_t slash = realPath.rfind('/');
    std::string dir = slash == std::string::npos ? "" : realPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? realPath : realPath.substr(slash + 1);
    return dir + "." + name + ".new";
}

bool ReplaceFileAtomically(const std::string& realPath, const std::string& bytes) {
    mode_t mode = 0644;
    struct stat st;
    if (stat(realPath.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string tmp = AtomicTempPath(realPath);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (Interrupted(AtomicWriteStage::kAfterCreate, realPath)) {
        close(fd);
        return false;
    }
    size_t half = bytes.size() / 2;
    bool ok = WriteAll(fd, bytes.data(), half);
    if (ok && Interrupted(AtomicWriteStage::kMidWrite, realPath)) {
        close(fd);
        return false;
    }
    ok = ok && WriteAll(fd, bytes.data() + half, bytes.size() - half);
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    if (Interrupted(AtomicWriteStage::kBeforeRename, realPath)) return false;
    if (rename(tmp.c_str(), realPath.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    if (Interrupted(AtomicWriteStage::kAfterRename, realPath)) return false;
    SyncDir(DirOf(realPath));
    return true;
}
