/*
 * Counts INI loads by path and can stop one load midway, so that a test can act while another
 * thread is inside it. The hook runs on the loading thread; a test calls HoldLoadOf, starts the
 * load, waits in WaitUntilHeld and then calls Release. One mutex guards the shared state.
 */
#include "LoadSpy.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "IniReader.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::map<std::string, int> g_loads;  // by full path
std::string g_holdName;
bool g_held = false;
bool g_released = false;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void OnLoad(const char* name) {
    std::unique_lock<std::mutex> lock(g_mutex);
    std::string path = name != nullptr ? name : "";
    ++g_loads[path];
    if (!g_holdName.empty() && EndsWith(path, g_holdName)) {
        g_held = true;
        g_changed.notify_all();
        // Bounded, so a broken test cannot hang the program.
        g_changed.wait_for(lock, std::chrono::seconds(30), [] { return g_released; });
    }
}

// Watching from the start of the program, before any test loads a file.
const bool g_installed = (ini::SetLoadHookForTest(OnLoad), true);

}  // namespace

namespace loadspy {

// Sums all paths that end in the name, so "m.ini" counts /a/m.ini and also /a/xm.ini.
int Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (const auto& [path, count] : g_loads)
        if (EndsWith(path, name)) n += count;
    return n;
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loads.clear();
}

// Must come before the load starts, since the hook looks at the name only on entry.
void HoldLoadOf(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_holdName = name;
    g_held = false;
    g_released = false;
}

bool WaitUntilHeld(int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_held; });
}

// Clearing the name lets later loads of the same file pass unheld.
void Release() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_released = true;
    g_holdName.clear();
    g_changed.notify_all();
}

}  // namespace loadspy
