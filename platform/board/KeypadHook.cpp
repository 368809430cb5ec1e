// The substitute for the board's keypad hook. This board needs no keypad
// setup of its own; like the SDK substitute, the hook notes each call, with
// how many SDK calls were recorded before it, so that tests see when the
// keypad step calls it.
#include "KeypadHook.h"

#include <mutex>
#include <vector>

#include "KeypadHookLog.h"
#include "sdkstub/Recorder.h"

namespace {
std::mutex g_mutex;
std::vector<size_t> g_sdkCallsBefore;  // one entry per call of the hook
}  // namespace

extern "C" {

void SetKEYPADCfg(void) {
    const size_t before = sdkstub::Calls().size();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sdkCallsBefore.push_back(before);
}

size_t KeypadHookCalls(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sdkCallsBefore.size();
}

size_t KeypadHookSdkCallsBefore(size_t call) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return call < g_sdkCallsBefore.size() ? g_sdkCallsBefore[call] : static_cast<size_t>(-1);
}

void KeypadHookReset(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sdkCallsBefore.clear();
}

}  // extern "C"
