/*
 * Notes fsync and fdatasync calls made while recording is on, then passes them to the C library.
 * The two overrides and Mark take the file's identity and size from stat data and append through
 * Add, which shares the event list with Start and Stop under one mutex.
 */
#include "SyncRecord.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace synctest {
namespace {

std::mutex g_mutex;
bool g_on = false;
std::vector<Event> g_events;

void Add(const char* what, const struct stat* st) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_on) g_events.push_back({what, st->st_dev, st->st_ino, st->st_size});
}

// A descriptor that fstat rejects adds no event; the real call still runs and reports the error.
void Flushed(const char* what, int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0) Add(what, &st);
}

}  // namespace

void Start() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
    g_on = true;
}

std::vector<Event> Stop() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_on = false;
    return g_events;
}

void Mark(const std::string& what, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) Add(what.c_str(), &st);
}

}  // namespace synctest

// Before the call: what it is asked to flush is what it finds then.
extern "C" int fsync(int fd) {
    synctest::Flushed("fsync", fd);
    // RTLD_NEXT finds the definition after this one; calling fsync by name would recurse.
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    synctest::Flushed("fdatasync", fd);
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}
