// One server per board tree: an flock on a file in the tree's top folder,
// held for as long as the server runs, with the holder's pid in it.
#pragma once

#include <string>

namespace tool {
namespace serve {

class TreeLock {
public:
    TreeLock() = default;
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;
    ~TreeLock();

    // False with *error set when it cannot be taken; *holder is then the
    // pid of the process holding it (0 when the lock itself failed).
    bool Take(const std::string& root, long* holder, std::string* error);

    static const char kName[];  // the lock file's name in the top folder

private:
    int fd_ = -1;
};

}  // namespace serve
}  // namespace tool
