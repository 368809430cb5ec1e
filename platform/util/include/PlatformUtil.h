// The board's platform utility library: shell commands and tracked locks.
#pragma once

#include <pthread.h>

// Runs the text as a shell command line and returns when it has finished.
int SystemCmd(const char* command);

int pthread_mutex_lock_tracker(pthread_mutex_t* mutex, const char* caller, int line);
int pthread_mutex_unlock_tracker(pthread_mutex_t* mutex);
