// What the SDK and the board would answer on a real set: the answers a
// command's options give, set up before the library runs.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tool {

// Digital-TV standards by name and SDK mask bit (DVBT = 1, DVBC = 2, ...).
const std::map<std::string, int>& DtvMasksByName();

// From the options --cmdline TEXT, --project-id N, --backup-project-id N,
// --dtv LIST and --route IDX=MASK[,IDX=MASK...] (repeatable).
struct BoardAnswers {
    std::optional<std::string> cmdline;
    std::optional<unsigned> projectId;
    std::optional<unsigned> backupProjectId;
    std::optional<std::set<int>> dtvMasks;
    std::map<int, int> routeModes;
    // The options again, to hand to a child run.
    std::vector<std::string> asArgs;
};

// Makes the SDK substitutes answer as told: supported standards, route modes
// and the project identifiers in flash (read from where the tree's sys.ini
// says the factory wrote them; the library must already look at the tree).
// The command line is the overlay root's (see OverlayRoot).
void AnswerAsTold(const BoardAnswers& answers);

}  // namespace tool
