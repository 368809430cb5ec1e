// A spy on the library's INI loads for the module tests, through the
// reader's load hook: it counts loads per file name. A test may also hold a
// load of one file at a gate to look at the store while it is loading.
#pragma once

#include <string>

namespace loadspy {

// Loads of files whose path ends with name, since the last Reset().
int Count(const std::string& name);
void Reset();

// From now on a load of a file whose path ends with name announces itself
// (WaitUntilHeld) and then waits until Release() before it goes on.
void HoldLoadOf(const std::string& name);
// True once a held load is waiting; false after timeoutMs without one.
bool WaitUntilHeld(int timeoutMs);
// Lets the held load go on and disarms the gate.
void Release();

}  // namespace loadspy
