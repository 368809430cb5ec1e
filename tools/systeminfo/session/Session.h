// One command's run against a board tree: the tree the user named and the
// overlay standing in for it, where the library's output goes, the lookup
// watch, and how a fatal configuration error ends the command. main makes
// one and hands it to the command; what the fatal handler needs it reaches
// through the session that installed it.
#pragma once

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "session/BoardAnswers.h"
#include "session/LibraryOutput.h"
#include "session/LookupWatch.h"
#include "session/OverlayRoot.h"

class SystemInfo;

namespace tool {

// The real path of the board root the library uses now (SYSTEMINFO_ROOT, or /).
std::string LibraryRoot();

// A command whose steps read files without a lookup (the start-up check's
// trailers) says what the failing step was reading, given what the watch saw.
using PlaceRule = std::function<std::optional<FailingPlace>(std::optional<FailingPlace> watched)>;

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Ends the library's last line and removes the overlay; the watch and
    // the fatal handler are this session's no longer.
    ~Session();

    // Points the library at a board tree (sets SYSTEMINFO_ROOT) and makes the
    // SDK and the board answer as told. The user's tree is never written for
    // this: a command line given with --cmdline lives in an overlay root,
    // removed again when the session ends. False with *error set when the
    // overlay cannot be built.
    bool PrepareBoard(const std::string& root, const BoardAnswers& answers, std::string* error);
    // Points the library at a board tree without any answers.
    void SetBoardRoot(const std::string& dir);
    // The real path of the tree the user named (LibraryRoot() when none was).
    std::string UserRoot() const;
    // Strings in the call log that start with the overlay root get the
    // user's root instead, so that printed paths name the user's files.
    PathMap OverlayPaths() const { return overlay_.PathsTo(userRoot_); }
    // The call log so far as JSON, with the user's paths.
    nlohmann::ordered_json CallLogJson() const;

    // -q (set by the command line).
    void SetQuiet(bool quiet) { output_.SetQuiet(quiet); }
    bool Quiet() const { return output_.Quiet(); }
    // See LibraryOutput.
    void SendLibraryOutputToStderr() { output_.SendToStderr(); }
    void EndLibraryOutput() { output_.EndLine(); }
    std::FILE* Out() const { return output_.Out(); }
    std::FILE* Err() const { return output_.Err(); }

    LookupWatch& Watch() { return watch_; }

    // How a fatal configuration error ends the command: with the JSON
    // document of the calls so far (when json), or the text listing, then
    // exit status 2. Both start the watch.
    void EndFatalWithCallLog(bool json);
    // ... or, for a command that prints no call log, after the library's own
    // lines, exit status 2.
    void EndFatalWithStatus();
    // A command whose --json prints the fatal document, as run's: the one
    // above with json, else the plain status.
    void EndFatal(bool json) { json ? EndFatalWithCallLog(true) : EndFatalWithStatus(); }
    void SetPlaceRule(PlaceRule rule) { placeRule_ = std::move(rule); }
    // Run when a fatal error ends the command, which then ends without
    // destructors: what the command made outside the tree is removed here.
    void OnFatalEnd(std::function<void()> cleanUp) { onFatalEnd_ = std::move(cleanUp); }

    // The start-up configuration as the set runs it, on the board
    // PrepareBoard set up: the library's lines go to stderr, and a fatal
    // error ends as EndFatalWithCallLog(fatalJson) says. Returns the service
    // object (the caller deletes it); the SDK's log (sdkstub::Calls()) then
    // holds the start-up's calls.
    SystemInfo* RunStartUp(bool fatalJson);

private:
    static void OnFatalWithCallLog(const char* signature, int line);
    static void OnFatalWithStatus(const char* signature, int line);
    void InstallFatalHandler(void (*handler)(const char*, int));
    // The one line naming what the failing step was reading.
    std::optional<FailingPlace> ReportFailingPlace();

    std::string userRoot_;  // real path of the tree the user named
    OverlayRoot overlay_;
    LibraryOutput output_;
    LookupWatch watch_;
    bool fatalJson_ = false;
    PlaceRule placeRule_;
    std::function<void()> onFatalEnd_;
};

}  // namespace tool
