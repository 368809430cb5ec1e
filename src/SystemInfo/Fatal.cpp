/*
 * Prints the failure, then runs the host's handler, if one is set, before aborting.
 */
#include "Fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "SystemInfoFatal.h"

namespace {
std::atomic<SystemInfoFatalHandler> g_handler{nullptr};
}

void SystemInfo_SetFatalHandler(SystemInfoFatalHandler handler) { g_handler = handler; }

void systeminfo::FatalError(const char* signature, int line) {
    std::printf("ASSERT FAIL: %s %s %d\n", "./src/SystemInfo", signature, line);
    // abort() need not flush stdio, so a buffered message could be lost.
    std::fflush(stdout);
    if (SystemInfoFatalHandler handler = g_handler.load()) handler(signature, line);
    // Also reached when the handler returns, which keeps [[noreturn]] true.
    std::abort();
}
