// A record of the file flushes the process makes: fsync and fdatasync are
// defined here, note the file's inode and size, and go on to the C library.
// A test adds its own marks (an observer's stage) to the same sequence.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace synctest {

struct Event {
    std::string what;  // "fsync", "fdatasync" or the test's mark
    dev_t dev;
    ino_t ino;
    off_t size;
};

// Records from now on, forgetting what came before.
void Start();
// Ends the record and returns it.
std::vector<Event> Stop();
// Adds the test's mark for the file at path (its inode and size now).
void Mark(const std::string& what, const std::string& path);

}  // namespace synctest
