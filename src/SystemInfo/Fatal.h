#pragma once

namespace systeminfo {

// Ends a fatal configuration path: writes
// "ASSERT FAIL: ./src/SystemInfo <signature> <line>" and ends the process
// through the host's handler. The operation writes its own message first.
[[noreturn]] void FatalError(const char* signature, int line);

}  // namespace systeminfo
