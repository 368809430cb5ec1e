// JSON written as it goes instead of built as one tree and dumped: the same
// bytes as JsonText(doc, 2) of the document it stands for (nlohmann's
// dump(2), with the "_bytes" siblings of cli/JsonText.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"
#include "session/OverlayRoot.h"

namespace tool {

// A JSON string: quoted and escaped as dump() escapes it; text that is not
// UTF-8 gets U+FFFD for each bad byte, so that the document stays valid (the
// member writer adds the "_bytes" sibling).
void WriteJsonString(std::FILE* out, const std::string& s);

// A value as dump(2) writes it at the given depth of nesting.
void WriteJson(std::FILE* out, const sdkstub::Json& v, int depth = 0);

// One member of an object at the given depth, its "_bytes" siblings after
// it (no comma or line end around it).
void WriteJsonMember(std::FILE* out, const std::string& key, const sdkstub::Json& v, int depth);

// The document RunDocument() gives (cli/Output.h) for the call log, with
// each call's sources (ExplainSources) beside its arguments when given, and
// a line end. Strings of the log go through paths.
void WriteRunDocument(std::FILE* out, const std::vector<sdkstub::Call>& calls, const PathMap& paths,
                      const char* fatalSignature, int fatalLine,
                      const FailingPlace* place = nullptr, const sdkstub::Json* sources = nullptr);

}  // namespace tool
