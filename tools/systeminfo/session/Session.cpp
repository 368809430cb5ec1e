/*
 * Prepares the board tree the library reads, redirects the library's output and makes a fatal
 * error end in a readable report. PrepareBoard or SetBoardRoot settles the environment first;
 * RunStartUp then redirects output, installs a fatal handler and runs the configuration. The
 * handlers are static functions without a session argument, so they reach it through
 * g_fatalSession, print what the watch saw and exit the process instead of returning.
 */
#include "session/Session.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "cli/JsonStream.h"
#include "cli/Output.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace tool {
namespace {

// The library's fatal handler is a plain function: it finds the session
// that installed it here.
Session* g_fatalSession = nullptr;

// A path that does not resolve comes back as given.
std::string RealPath(const std::string& dir) {
    char resolved[PATH_MAX];
    return realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
}

}  // namespace

std::string LibraryRoot() {
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    return root != nullptr && root[0] != '\0' ? std::string(root) : std::string("/");
}

Session::~Session() {
    output_.EndLine();
    overlay_.Remove();
    watch_.Stop();
    // If another session has installed its handler since, that one stays.
    if (g_fatalSession == this) {
        SystemInfo_SetFatalHandler(nullptr);
        g_fatalSession = nullptr;
    }
}

bool Session::PrepareBoard(const std::string& root, const BoardAnswers& answers,
                           std::string* error) {
    // Resolved to an absolute path because the overlay's links point into it, and a relative
    // target would be looked up from the link's own folder.
    userRoot_ = RealPath(root.empty() ? LibraryRoot() : root);
    if (answers.cmdline) {
        // Build skips folders the user's tree lacks, so a mistyped root would otherwise give an
        // overlay holding just the command line.
        if (!fs::is_directory(userRoot_)) {
            *error = "board root '" + root + "' is not a directory";
            return false;
        }
        if (!overlay_.Build(userRoot_, {{"/proc/cmdline", *answers.cmdline + "\n"}}, error)) {
            *error += " (for --cmdline)";
            return false;
        }
        setenv("SYSTEMINFO_ROOT", overlay_.Path().c_str(), 1);
        // The overlay's entries are links into the user's root.
        setenv("SYSTEMINFO_ROOT_FENCE", userRoot_.c_str(), 1);
    } else if (!root.empty()) {
        // With neither a root nor a command line, the environment stays as it was.
        setenv("SYSTEMINFO_ROOT", userRoot_.c_str(), 1);
    }
    AnswerAsTold(answers);
    return true;
}

void Session::SetBoardRoot(const std::string& dir) {
    userRoot_ = RealPath(dir);
    setenv("SYSTEMINFO_ROOT", userRoot_.c_str(), 1);
}

std::string Session::UserRoot() const { return userRoot_.empty() ? LibraryRoot() : userRoot_; }

nlohmann::ordered_json Session::CallLogJson() const {
    nlohmann::ordered_json calls = sdkstub::CallsToJson();
    OverlayPaths().Apply(calls);
    return calls;
}

std::optional<FailingPlace> Session::ReportFailingPlace() {
    watch_.Stop();
    std::optional<FailingPlace> place = watch_.LastPlace();
    // The rule may replace the watched place, supply one where the watch had none, or return
    // nothing, and then no line is printed.
    if (placeRule_) place = placeRule_(place);
    if (place) std::fputs(PlaceText(*place).c_str(), Err());
    std::fflush(Err());
    return place;
}

void Session::OnFatalWithCallLog(const char* signature, int line) {
    Session& s = *g_fatalSession;
    std::fflush(stdout);
    s.EndLibraryOutput();
    const std::optional<FailingPlace> place = s.ReportFailingPlace();
    if (s.fatalJson_)
        WriteRunDocument(s.Out(), sdkstub::Calls(), s.OverlayPaths(), signature, line,
                         place ? &*place : nullptr);
    else
        PrintCallsText(s.Out(), sdkstub::Calls(), s.OverlayPaths());
    // _Exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(s.Out());
    // Comes after the printing: Remove clears the overlay's path, and OverlayPaths would then map
    // nothing.
    s.overlay_.Remove();
    if (s.onFatalEnd_) s.onFatalEnd_();
    // The library is mid-operation: no destructors, no atexit handlers.
    std::_Exit(kFatalOrUsage);
}

void Session::OnFatalWithStatus(const char*, int) {
    Session& s = *g_fatalSession;
    std::fflush(stdout);
    s.EndLibraryOutput();
    s.ReportFailingPlace();
    std::fflush(s.Out());
    // _Exit skips ~Session, so the overlay has to be removed here.
    s.overlay_.Remove();
    if (s.onFatalEnd_) s.onFatalEnd_();
    std::_Exit(kFatalOrUsage);
}

void Session::InstallFatalHandler(void (*handler)(const char*, int)) {
    // Set before the handler is installed, since both handlers dereference it unchecked.
    g_fatalSession = this;
    SystemInfo_SetFatalHandler(handler);
    watch_.Start();
}

void Session::EndFatalWithCallLog(bool json) {
    fatalJson_ = json;
    InstallFatalHandler(OnFatalWithCallLog);
}

void Session::EndFatalWithStatus() { InstallFatalHandler(OnFatalWithStatus); }

SystemInfo* Session::RunStartUp(bool fatalJson) {
    // Redirection and handler come before GetInstance, so that output and fatal errors from
    // creating the object are covered too.
    SendLibraryOutputToStderr();
    EndFatalWithCallLog(fatalJson);
    SystemInfo* si = SystemInfo::GetInstance();
    si->PreSetSystemInfo();
    si->SetSystemInfo();
    EndLibraryOutput();
    return si;
}

}  // namespace tool
