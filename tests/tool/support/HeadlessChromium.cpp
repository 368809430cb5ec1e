/*
 * Drives one headless Chromium through a single page: start, attach, navigate, wait for load,
 * evaluate an expression, take a screenshot. LoadPage sets the order of the steps; Browser holds
 * the process, both pipe ends and the bytes not yet consumed. Incoming messages all pass through
 * Next, which hands events to Note, so errors and requests reach the LoadedPage even while Send is
 * waiting for an answer. The protocol domains have to be enabled before navigation, or the page's
 * early events would be lost. One deadline, fixed when Browser is constructed, covers the waits
 * for messages, and the first failure text recorded is the one kept.
 */
#include "HeadlessChromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; posix_spawn gets it so that the browser inherits
// this process's environment.
extern char** environ;

namespace testsupport {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Guards against a browser that hangs; not a measure of speed.
constexpr std::chrono::seconds kPatience(90);

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Collects 6 bits per character and emits a byte whenever 8 or more are held. For "TWE=": T (19)
// gives 6 bits; W (22) makes 12, value 1238, and 1238 >> 4 is 77, 'M', with 4 bits left; E (4)
// makes 10, and the low byte after >> 2 is 97, 'a'. The 2 bits left over are dropped.
std::vector<unsigned char> DecodeBase64(const std::string& text) {
    std::vector<unsigned char> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;  // padding
        // Old high bits are never masked off: at most 12 low bits are still in use here, unsigned
        // shifts discard the rest, and the cast below keeps just 8.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>(bits >> count));
        }
    }
    return out;
}

// One browser process and its protocol pipe: requests on fd 3 of the
// browser, answers and events on fd 4, each message ended by a NUL byte.
class Browser {
public:
    // Does not throw on a failed pipe or spawn: the reason goes to page.failure and pid_ stays -1,
    // so the caller must ask Started before sending anything. The page is held by reference and
    // must outlive this object.
    Browser(const std::string& chromium, const std::string& profileDir, LoadedPage& page,
            std::string pageUrl)
        : page_(page), pageUrl_(std::move(pageUrl)), deadline_(Clock::now() + kPatience) {
        int toBrowser[2], fromBrowser[2];
        if (pipe(toBrowser) != 0 || pipe(fromBrowser) != 0) {
            page_.failure = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        // Every fd handed over sits above 4, so that no dup2 onto 3 or 4
        // (the protocol's numbers) can clobber another one.
        const int readEnd = fcntl(toBrowser[0], F_DUPFD_CLOEXEC, 10);
        const int writeEnd = fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
        // Close-on-exec keeps these two, our own ends, out of the browser; if it held a copy of
        // the writing end, closing out_ here would not give it end of file. The child's ends carry
        // the flag too, but dup2 clears it on the new descriptors 3 and 4.
        out_ = fcntl(toBrowser[1], F_DUPFD_CLOEXEC, 10);
        in_ = fcntl(fromBrowser[0], F_DUPFD_CLOEXEC, 10);
        // pipe() made these without close-on-exec, so left open they would leak into the browser.
        for (int fd : {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1]}) close(fd);
        const std::string log = profileDir + "/chromium.log";
        // When the log cannot be opened logFd stays negative, the redirection below is skipped and
        // the browser writes to this process's own stdout and stderr.
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (logFd >= 0) {
            const int high = fcntl(logFd, F_DUPFD_CLOEXEC, 10);
            close(logFd);
            logFd = high;
        }

        std::vector<std::string> args = {chromium,
                                         "--headless",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--disable-quic",
                                         "--user-data-dir=" + profileDir,
                                         "--window-size=1240,1000",
                                         "--remote-debugging-pipe"};
        // Chromium's sandbox refuses to start as root; users are not root.
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("about:blank");
        // argv points into the strings of args, so args must be complete by now: a later push_back
        // could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (logFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, readEnd, 3);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 4);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies by now. Were writeEnd kept open here, read on in_ would not
        // report end of file after the browser died, and a crash would show up only at the
        // deadline.
        for (int fd : {readEnd, writeEnd, logFd})
            if (fd >= 0) close(fd);
        // posix_spawn returns the error number instead of setting errno, hence strerror(rc). pid_
        // is unspecified after a failure and is reset so that Started and the destructor see no
        // child.
        if (rc != 0) {
            pid_ = -1;
            page_.failure = "cannot start " + chromium + ": " + std::strerror(rc);
        }
    }

    // Closes the pipe before waiting, since LoadPage's early returns skip Close and the closed
    // pipe is then the browser's only signal. The wait is at most 100 polls of 50 ms, about 5
    // seconds, before SIGKILL; either way the child is reaped and leaves no zombie.
    ~Browser() {
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
        if (pid_ <= 0) return;
        // Browser.close asked it to go; give it a moment, then make sure.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    bool Started() const { return pid_ > 0; }

    // Sends one command and returns its answer; events that come first are
    // taken in. Null on a broken pipe or when the browser takes too long.
    Json Send(const std::string& method, const Json& params = Json::object(),
              const std::string& session = "") {
        Json msg = {{"id", ++lastId_}, {"method", method}, {"params", params}};
        if (!session.empty()) msg["sessionId"] = session;
        // Adding the char '\0' appends one real byte, whereas the literal "\0" would append
        // nothing. JSON text escapes control characters, so the terminator cannot occur inside a
        // message.
        const std::string text = msg.dump() + '\0';
        // A pipe may accept only part of a long message, so writing resumes at done until all of
        // it, terminator included, has gone out.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(out_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail("the browser's pipe closed while sending " + method);
            done += static_cast<size_t>(n);
        }
        for (;;) {
            Json answer = Next();
            if (answer.is_null()) return Fail("no answer to " + method);
            // Other messages are simply passed over here; events among them were already recorded
            // by Next.
            if (answer.contains("id") && answer["id"] == lastId_) {
                if (answer.contains("error")) return Fail(method + ": " + answer["error"].dump());
                // A command with nothing to report answers with an empty object, which is not
                // null, so callers can take null to mean failure.
                return answer["result"];
            }
        }
    }

    // Asks the browser to quit; it may go before it answers.
    void Close() {
        // The answer is not read, so a browser that quits at once is no error.
        const std::string text = Json{{"id", ++lastId_}, {"method", "Browser.close"}}.dump() + '\0';
        if (write(out_, text.data(), text.size()) < 0) {
            // Gone already; the destructor ends it either way.
        }
    }

    // Takes in events until the page's load event (or the deadline).
    bool WaitForLoad() {
        // The load event may already have arrived while Send was waiting for the answer to
        // Page.navigate; loaded is then set and nothing more is read.
        while (!page_.loaded)
            if (Next().is_null()) return false;
        return true;
    }

private:
    // Keeps the first reason, as later failures tend to follow from it, and returns null so that
    // Send can report and return in one statement.
    Json Fail(const std::string& why) {
        if (page_.failure.empty()) page_.failure = why;
        return nullptr;
    }

    // The next message, after noting it if it is an event.
    Json Next() {
        // Buffered messages are served before the pipe is touched, because one read may bring
        // several messages or only part of one. Null means timeout, end of file or a read error;
        // the reason is left to the caller to record.
        for (;;) {
            const size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                // With exceptions turned off, unparsable text gives a discarded value, which is
                // skipped.
                Json msg = Json::parse(buffer_.substr(0, end), nullptr, false);
                buffer_.erase(0, end + 1);
                if (msg.is_discarded()) continue;
                if (msg.contains("method")) Note(msg["method"].get<std::string>(), msg["params"]);
                return msg;
            }
            // Worked out afresh on every pass, so interrupted calls and partial messages cannot
            // stretch the total wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd p = {in_, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return nullptr;
            char buf[65536];
            // poll also reports a hang-up as ready; read then returns 0 and the wait ends at once.
            const ssize_t n = read(in_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return nullptr;
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    // Sorts events into the LoadedPage; unlisted ones are ignored, and so are console messages
    // other than errors and failed assertions.
    void Note(const std::string& event, const Json& params) {
        if (event == "Page.loadEventFired") {
            page_.loaded = true;
        } else if (event == "Runtime.exceptionThrown") {
            page_.errors.push_back("exception: " + params["exceptionDetails"].dump());
        } else if (event == "Runtime.consoleAPICalled") {
            const std::string type = params.value("type", "");
            if (type == "error" || type == "assert")
                page_.errors.push_back("console: " + params["args"].dump());
        } else if (event == "Log.entryAdded") {
            if (params["entry"].value("level", "") == "error")
                page_.errors.push_back("log: " + params["entry"].dump());
        } else if (event == "Network.loadingFailed") {
            page_.errors.push_back("load failed: " + params.dump());
        } else if (event == "Network.requestWillBeSent") {
            const std::string url = params["request"].value("url", "");
            // An exact string comparison, so repeated requests for the page's own URL are left out
            // as well.
            if (url != pageUrl_) page_.requests.push_back(url);
        } else if (event == "Inspector.targetCrashed") {
            page_.errors.push_back("the page crashed");
        }
    }

    LoadedPage& page_;
    const std::string pageUrl_;
    const Clock::time_point deadline_;
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    long lastId_ = 0;
    // Bytes read but not yet returned as messages; the tail may be an incomplete message waiting
    // for its NUL.
    std::string buffer_;
};

}  // namespace

std::string FindChromium() {
    const char* chosen = std::getenv("SYSTEMINFO_CHROMIUM");
    // A browser chosen by the variable is final: if it is not executable the result is empty, with
    // no fallback to PATH.
    if (chosen != nullptr && chosen[0] != '\0') return Executable(chosen) ? chosen : "";
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::vector<std::string> folders;
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty()) folders.push_back(dir);
    // The name is the outer loop, so chromium in the last folder still wins over chromium-browser
    // in the first.
    for (const char* name : {"chromium", "chromium-browser"})
        for (const std::string& dir : folders)
            if (Executable(dir + "/" + name)) return dir + "/" + name;
    return "";
}

// Any step that fails returns the page as filled so far. A later step can fail after the load
// event, so loaded may be true while failure is set; test both. Script and console errors go to
// errors and do not stop the run.
LoadedPage LoadPage(const std::string& chromium, const std::string& profileDir,
                    const std::string& url, const std::string& expression, int viewportWidth) {
    LoadedPage page;
    Browser browser(chromium, profileDir, page, url);
    if (!browser.Started()) return page;

    // Starts blank so that the domains can be enabled and the width set before the real page
    // loads.
    const Json target = browser.Send("Target.createTarget", {{"url", "about:blank"}});
    if (target.is_null()) return page;
    // Flattened sessions share the one pipe: commands to the page carry its sessionId at the top
    // level of the message.
    const Json attached = browser.Send("Target.attachToTarget",
                                       {{"targetId", target["targetId"]}, {"flatten", true}});
    if (attached.is_null()) return page;
    const std::string session = attached["sessionId"];
    for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable", "Network.enable"})
        if (browser.Send(domain, Json::object(), session).is_null()) return page;

    if (viewportWidth > 0 && browser
                                 .Send("Emulation.setDeviceMetricsOverride",
                                       {{"width", viewportWidth},
                                        {"height", 900},
                                        {"deviceScaleFactor", 1},
                                        {"mobile", false}},
                                       session)
                                 .is_null())
        return page;
    const Json nav = browser.Send("Page.navigate", {{"url", url}}, session);
    if (nav.is_null()) return page;
    // A failed navigation arrives as errorText inside a successful answer, so the null check above
    // does not catch it.
    if (nav.contains("errorText")) {
        page.failure = "navigation failed: " + nav["errorText"].get<std::string>();
        return page;
    }
    if (!browser.WaitForLoad()) {
        if (page.failure.empty()) page.failure = "no load event";
        return page;
    }

    // If the expression yields a promise, the answer waits for it to settle. An exception leaves
    // evaluated null and the screenshot is still taken; a result without a value, such as
    // undefined, gives null too.
    const Json value = browser.Send(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session);
    if (value.is_null()) return page;
    if (value.contains("exceptionDetails"))
        page.errors.push_back("evaluation: " + value["exceptionDetails"].dump());
    else
        page.evaluated = value["result"].value("value", Json());

    const Json metrics = browser.Send("Page.getLayoutMetrics", Json::object(), session);
    if (metrics.is_null()) return page;
    const Json& size = metrics["cssContentSize"];
    // The clip spans the whole content in CSS pixels, so parts below the visible area are captured
    // whatever the viewport height.
    const Json shot = browser.Send("Page.captureScreenshot",
                                   {{"format", "png"},
                                    {"captureBeyondViewport", true},
                                    {"clip",
                                     {{"x", 0},
                                      {"y", 0},
                                      {"width", size["width"]},
                                      {"height", size["height"]},
                                      {"scale", 1}}}},
                                   session);
    if (!shot.is_null()) page.png = DecodeBase64(shot.value("data", ""));
    browser.Close();
    return page;
}

}  // namespace testsupport
