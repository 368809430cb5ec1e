// systeminfo serve: a local page and JSON API that edit a working copy of a
// board tree and show at once what the SDK would receive from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {
namespace serve {

// The page. Its requests carry token; its script and style carry nonce, the
// only ones the page's Content-Security-Policy lets run.
std::string RenderServePage(const std::string& token, const std::string& nonce);

}  // namespace serve
}  // namespace tool
