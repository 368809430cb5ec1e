#include "PlatformUtil.h"

#include <cstdio>
#include <cstdlib>

int SystemCmd(const char* command) {
    if (command == nullptr) return -1;
    // Output of earlier writes must precede what the command prints.
    std::fflush(stdout);
    return std::system(command);
}

int pthread_mutex_lock_tracker(pthread_mutex_t* mutex, const char* /*caller*/, int /*line*/) {
    return pthread_mutex_lock(mutex);
}

int pthread_mutex_unlock_tracker(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }
