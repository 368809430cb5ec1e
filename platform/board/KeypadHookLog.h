// The keypad hook substitute's log of its calls, for tests (not part of a
// board's hook).
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Calls of SetKEYPADCfg since the last reset.
size_t KeypadHookCalls(void);
// SDK calls in the substitute's log when call number `call` (from 0) came;
// (size_t)-1 when there was no such call.
size_t KeypadHookSdkCallsBefore(size_t call);
void KeypadHookReset(void);

#ifdef __cplusplus
}
#endif
