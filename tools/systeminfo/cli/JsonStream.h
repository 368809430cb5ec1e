// JSON written as it goes instead of built as one tree and dumped: the same
// bytes as nlohmann's dump(2) of the document it stands for.
#pragma once

#include <cstdio>
#include <string>

#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"

namespace tool {

// A JSON string: quoted and escaped as dump() escapes it. Every string the
// tool writes goes through here; text that is not UTF-8 gets U+FFFD for each
// bad byte, so that the document stays valid.
void WriteJsonString(std::FILE* out, const std::string& s);

// A value as dump(2) writes it at the given depth of nesting.
void WriteJson(std::FILE* out, const sdkstub::Json& v, int depth = 0);

// The document RunDocument() gives (cli/Output.h), with each call's sources
// (ExplainSources) beside its arguments when given, and a line end.
void WriteRunDocument(std::FILE* out, const sdkstub::Json& calls, const char* fatalSignature,
                      int fatalLine, const FailingPlace* place = nullptr,
                      const sdkstub::Json* sources = nullptr);

}  // namespace tool
