// How the process ends after a fatal configuration error.
#pragma once

#include "SystemInfoExport.h"

// Called after the "ASSERT FAIL" line has been written and stdout flushed.
// It must not return (exit, _exit, abort or a throw); if it does, the
// process aborts. Null restores the default, abort().
typedef void (*SystemInfoFatalHandler)(const char* signature, int line);

SYSTEMINFO_API void SystemInfo_SetFatalHandler(SystemInfoFatalHandler handler);
