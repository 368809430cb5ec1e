// The serve child's run: the document of "run --explain --json".
#include <cstdio>

#include "SystemInfo.h"
#include "cli/Output.h"
#include "serve/Serve.h"
#include "session/Explain.h"
#include "session/LookupWatch.h"
#include "session/Session.h"

namespace tool {
namespace serve {
using Json = sdkstub::Json;

int PrintRunWithSources() {
    // As run --explain --json; a fatal error ends this child with the calls
    // so far, and no sources.
    sdkstub::Json calls;
    SystemInfo* si = RunStartUp(true, &calls);
    const std::vector<WatchedRead> reads = Watched().Reads();
    Json sources = ExplainSources(calls, reads);
    Json doc = RunDocument(calls, nullptr, 0);
    for (size_t i = 0; i < doc["calls"].size() && i < sources.size(); ++i)
        doc["calls"][i]["sources"] = std::move(sources[i]);
    std::fprintf(Out(), "%s\n", doc.dump().c_str());
    std::fflush(Out());
    delete si;
    return kOk;
}

}  // namespace serve
}  // namespace tool
