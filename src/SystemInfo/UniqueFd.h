#pragma once

#include <unistd.h>

namespace files {

// A descriptor closed when it leaves scope, unless released to a caller.
struct UniqueFd {
    int fd = -1;
    explicit UniqueFd(int f = -1) : fd(f) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    void Reset(int f = -1) {
        if (fd >= 0) close(fd);
        fd = f;
    }
    int Release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

}  // namespace files
