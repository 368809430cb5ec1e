// Whether the start-up would end fatally after a set: the edit tried in the
// writer's dry run, then the start-up watched as lint watches it on an
// overlay of the tree that holds what the edit would write.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SystemInfo.h"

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
FatalAfterEdit TryEdit(Session& session, unsigned projectId,
                       const std::function<VAPI_BOOL(SystemInfo&)>& edit);

}  // namespace tool
