// Printing the SDK call log: text blocks or one JSON document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"
#include "session/OverlayRoot.h"

namespace tool {

// One block per call: the call's name, then each argument indented; records
// as "member = value" lines in record order, arrays compact. Strings of the
// log go through paths. With sources (ExplainSources), each record member
// names its source.
void PrintCallsText(std::FILE* out, const std::vector<sdkstub::Call>& calls, const PathMap& paths,
                    const sdkstub::Json* sources = nullptr);

// {"status": ..., "calls": [...], "fatal": null | {"signature": ..., "line": N,
// "file": ..., "key": ...}}: file and key what the failing step was reading,
// null where not known.
sdkstub::Json RunDocument(const sdkstub::Json& calls, const char* fatalSignature, int fatalLine,
                          const FailingPlace* place = nullptr);

}  // namespace tool
