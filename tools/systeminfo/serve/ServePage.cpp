// The serve page: one document with its own scripts and style, which asks
// only its own server (the JSON API) for data. Everything from the tree is
// put in by textContent and attribute values, never parsed as markup. The
// document, scripts and style are the files of serve/page/; the scripts and
// style go inline, under the nonce.
#include <string>

#include "serve/PageFiles.h"
#include "serve/Serve.h"

namespace tool {
namespace serve {
namespace {

// Replaces the one place of what in page by with.
void ReplaceOnce(std::string& page, const std::string& what, const std::string& with) {
    const size_t at = page.find(what);
    if (at != std::string::npos) page.replace(at, what.size(), with);
}

}  // namespace

std::string RenderServePage(const std::string& nonce) {
    // The nonce is hexadecimal: nothing in it needs escaping.
    std::string page = page::kIndexHtml;
    ReplaceOnce(page, "<link rel=\"stylesheet\" href=\"style.css\">",
                "<style nonce=\"" + nonce + "\">\n" + page::kStyleCss + "</style>");
    const struct {
        const char* name;
        const char* text;
    } scripts[] = {{"dom.js", page::kDomJs},       {"run.js", page::kRunJs},
                   {"plots.js", page::kPlotsJs},   {"records.js", page::kRecordsJs},
                   {"search.js", page::kSearchJs}, {"app.js", page::kAppJs}};
    for (const auto& s : scripts)
        ReplaceOnce(page, std::string("<script src=\"") + s.name + "\"></script>",
                    "<script nonce=\"" + nonce + "\">\n" + s.text + "</script>");
    return page;
}

}  // namespace serve
}  // namespace tool
