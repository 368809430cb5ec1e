// systeminfo serve: a local page and JSON API that edit a working copy of a
// board tree and show at once what the SDK would receive from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {
namespace serve {

// The child's side of a run: the start-up configuration on the board
// PrepareBoard set up, printed as the run document of "run --json" with
// "sources" added: per call, per scalar member of a record argument, where
// its value came from as far as the lookups tell (see SourcesOf).
int PrintRunWithSources();

// The page. Its requests carry token; its script and style carry nonce, the
// only ones the page's Content-Security-Policy lets run.
std::string RenderServePage(const std::string& token, const std::string& nonce);

}  // namespace serve
}  // namespace tool
