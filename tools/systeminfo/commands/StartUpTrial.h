// The start-up tried without changing the tree: on the tree as it is (what
// the next start-up would do), or after an edit (the edit tried in the
// writer's dry run, the start-up watched as lint watches it on an overlay of
// the tree that holds what the edit would write).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SystemInfo.h"
#include "lint/Lint.h"

namespace tool {

class Session;

struct FatalAfterEdit {
    bool fatal = false;        // the start-up would end fatally after the edit
    bool fatalBefore = false;  // ... as it already does now
    // What would fail, as lint prints it ("FILE:LINE: error: ..."), or why
    // the start-up could not be tried.
    std::vector<std::string> lines;
};

// edit makes the edit on the service object it is given. The tree is not
// written; the library's lines of the trial are not shown. Leaves no
// service object behind.
// The start-up of the tree the library looks at now, watched in the
// writer's dry run (it repairs nothing; run.wouldRepair says what it would),
// its lines kept out of the tool's. Leaves no service object behind.
lint::Run DryStartUp(Session& session, unsigned projectId);

// What a fatal run stopped on, as lint prints it: "FILE:LINE: error: ...",
// the files read from tree, named under shown.
std::vector<std::string> FatalLines(const lint::Run& run, const std::string& tree,
                                    const std::string& shown);

FatalAfterEdit TryEdit(Session& session, unsigned projectId,
                       const std::function<VAPI_BOOL(SystemInfo&)>& edit);

}  // namespace tool
