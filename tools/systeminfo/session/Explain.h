// run --explain: where each record member the SDK receives comes from.
#pragma once

#include <vector>

#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"

namespace tool {

// Per call, per argument: null, or for a record {member: source}. A member
// takes the source of the last key of its name that a step read before the
// call: {"file", "line", "key", "written"} (and "width", the member's bits,
// where the value was cut to it), {"default": why} for a missing key that
// takes the step's default, {"fallback": why} for one the step replaces, or
// null when no key of that name was read.
sdkstub::Json ExplainSources(const sdkstub::Json& calls, const std::vector<WatchedRead>& reads);

// "/config/panel/P.ini:49 panel:m_wPanelWidth = "70000", cut to 16 bits"
std::string SourceText(const sdkstub::Json& source);

}  // namespace tool
