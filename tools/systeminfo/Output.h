// Printing the SDK call log: text blocks or one JSON document.
#pragma once

#include <cstdio>
#include <string>

#include "sdkstub/Recorder.h"

namespace tool {

// One block per call: the call's name, then each argument indented; records
// as "member = value" lines in record order, arrays compact.
void PrintCallsText(std::FILE* out, const sdkstub::Json& calls);

// {"status": ..., "calls": [...], "fatal": null | {"signature": ..., "line": N}}
sdkstub::Json RunDocument(const sdkstub::Json& calls, const char* fatalSignature, int fatalLine);

}  // namespace tool
