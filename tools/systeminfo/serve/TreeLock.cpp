/*
 * Lets one server at a time own a board tree, by a non-blocking flock whose file also carries the
 * owner's pid. Take opens or creates the file, tries the lock, and either reports the pid found
 * there or writes its own. On success the open descriptor moves into fd_, and the lock lasts until
 * the destructor closes it.
 */
#include "serve/TreeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tool {
namespace serve {

const char TreeLock::kName[] = ".systeminfo-serve.lock";

TreeLock::~TreeLock() {
    if (fd_ >= 0) close(fd_);
}

bool TreeLock::Take(const std::string& root, long* holder, std::string* error) {
    *holder = 0;
    const std::string path = root + "/" + kName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot open the lock " + path + ": " + std::strerror(errno);
        return false;
    }
    int rc;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        // Saved at once, since pread and close may overwrite errno, and only EWOULDBLOCK means
        // that another holder has the lock.
        const int why = errno;
        char text[32] = {};
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        close(fd);
        if (why != EWOULDBLOCK) {
            *error = "cannot lock " + path + ": " + std::strerror(why);
            return false;
        }
        *holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        *error = "another server edits this tree" +
                 (*holder > 0 ? " (pid " + std::to_string(*holder) + ")" : std::string()) +
                 ": it holds " + path;
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    // Without the pid the lock still holds; a second server just cannot name us.
    if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    return true;
}

}  // namespace serve
}  // namespace tool
