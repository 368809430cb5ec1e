// systeminfo serve: a local page and JSON API that edit a working copy of a
// board tree and show at once what the SDK would receive from it. The
// server is a program of its own, systeminfo-serve.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {
namespace serve {

// The command as the tool lists it (cli/main.cpp); the rest of its help is
// systeminfo-serve's.
constexpr char kUsage[] = "serve --root DIR [--port N]";
constexpr char kSummary[] = "edit a board tree in the browser and see what the SDK would receive";

// How the tool's serve command tells systeminfo-serve which systeminfo
// started it: the program its configurations run in.
constexpr char kToolVariable[] = "SYSTEMINFO_SERVE_TOOL";

// The page. Its script and style carry nonce, the only ones the page's
// Content-Security-Policy lets run; its requests carry the token as the
// cookie its answer sets.
std::string RenderServePage(const std::string& nonce);

}  // namespace serve
}  // namespace tool
