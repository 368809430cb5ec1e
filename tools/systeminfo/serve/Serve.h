// systeminfo serve: a local page and JSON API that edit a working copy of a
// board tree and show at once what the SDK would receive from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {
namespace serve {

// The child's side of a run: the start-up configuration on the board
// PrepareBoard set up, printed as "run --explain --json" prints it, with the
// sources it leaves null filled where the page edits them: list members read
// under a key with a count, and per element the records of an array argument
// (there "sources" holds an array of {member: source}).
int PrintRunWithSources();

// The page. Its requests carry token; its script and style carry nonce, the
// only ones the page's Content-Security-Policy lets run.
std::string RenderServePage(const std::string& token, const std::string& nonce);

}  // namespace serve
}  // namespace tool
