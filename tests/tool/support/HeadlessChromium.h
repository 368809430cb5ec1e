// A page loaded in headless Chromium, driven over the DevTools protocol on a
// pipe (--remote-debugging-pipe): no port, no WebSocket, nothing but the
// browser and this process.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

// The browser to use: $SYSTEMINFO_CHROMIUM, else chromium or chromium-browser
// on PATH; empty when there is none.
std::string FindChromium();

struct LoadedPage {
    bool loaded = false;                // the load event came
    std::string failure;                // why not, when it did not
    std::vector<std::string> errors;    // exceptions, console errors, failed loads
    std::vector<std::string> requests;  // every URL the page asked for beyond itself
    nlohmann::json evaluated;           // the value of the expression, by value
    std::vector<unsigned char> png;     // screenshot of the whole page
};

// Opens url in a fresh profile under profileDir, waits for the load event,
// evaluates expression (its result must be JSON-serialisable), takes a
// full-page screenshot and closes the browser. viewportWidth > 0: the page
// laid out that many CSS pixels wide instead of the window's 1240.
LoadedPage LoadPage(const std::string& chromium, const std::string& profileDir,
                    const std::string& url, const std::string& expression, int viewportWidth = 0);

}  // namespace testsupport
