// Shared pieces of the systeminfo commands.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/LookupWatch.h"

class SystemInfo;

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // "run [--root DIR] [--json]"
    const char* summary;  // one line
    int (*main)(std::vector<std::string>& args);
    const char* details = nullptr;  // further lines of --help, or null
};

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCheckFailed = 1;
constexpr int kFatalOrUsage = 2;

// Usage error: one line of reason and the command's usage on stderr.
int UsageError(const Command& cmd, const std::string& reason);

// Parses a number in the INI syntax (decimal, 0x hexadecimal); false when the
// text is not one or lies outside [min, max].
bool ParseNumber(const std::string& text, long min, long max, long* out);

// Digital-TV standards by name and SDK mask bit (DVBT = 1, DVBC = 2, ...).
const std::map<std::string, int>& DtvMasksByName();

// What the SDK and the board would answer on a real set, from the options
// --cmdline TEXT, --project-id N, --backup-project-id N, --dtv LIST and
// --route IDX=MASK[,IDX=MASK...] (repeatable).
struct BoardAnswers {
    std::optional<std::string> cmdline;
    std::optional<unsigned> projectId;
    std::optional<unsigned> backupProjectId;
    std::optional<std::set<int>> dtvMasks;
    std::map<int, int> routeModes;
    // The options again, to hand to a child run.
    std::vector<std::string> asArgs;
};

// Points the library at a board tree (sets SYSTEMINFO_ROOT) and makes the SDK
// and the board answer as told. The user's tree is never written for this: a
// command line given with --cmdline lives in a temporary overlay root whose
// entries link to the tree, removed again when the tool ends. False with
// *error set when the overlay cannot be built.
bool PrepareBoard(const std::string& root, const BoardAnswers& answers, std::string* error);
// Points the library at a board tree without any answers.
void SetBoardRoot(const std::string& dir);
// The real path of the board root the library uses now, and the one the user
// named (they differ while an overlay is in place).
std::string LibraryRoot();
std::string UserRoot();
// Strings in the call log that start with the overlay root get the user's
// root instead, so that printed paths name the user's files.
void MapOverlayPaths(nlohmann::ordered_json& json);
// Removes the overlay root, if any; safe to call more than once.
void RemoveOverlay();

// -q: the library's own lines are dropped instead of going to stderr; a
// fatal error's ASSERT FAIL line still shows.
void SetQuiet(bool quiet);

// From here on the library's stdout lines (and those of the commands it
// runs) go to stderr and Out() is the real stdout, so that what the tool
// prints stands alone on stdout.
void SendLibraryOutputToStderr();
// Ends the library's last line so far, when it lacks its newline; call
// before printing to Out(). Safe to call more than once.
void EndLibraryOutput();
std::FILE* Out();
// The user's stderr, for the tool's own messages once the library runs (-q
// sends the library's own stderr elsewhere).
std::FILE* Err();

// How a fatal configuration error ends a command: with the JSON document of
// the calls so far (when json), or the text listing, then exit status 2.
void EndFatalWithCallLog(bool json);
// How a fatal configuration error ends a command that prints no call log:
// after the library's own lines, exit status 2.
void EndFatalWithStatus();

// A command whose steps read files without a lookup (the start-up check's
// trailers) says what the failing step was reading, given what the watch saw.
using PlaceRule = std::function<std::optional<FailingPlace>(std::optional<FailingPlace> watched)>;
void SetPlaceRule(PlaceRule rule);

// The start-up configuration as the set runs it, on the board PrepareBoard
// set up: the library's lines go to stderr, and a fatal error ends as
// EndFatalWithCallLog(fatalJson) says. Returns the service object (the
// caller deletes it) and, in *calls, the call log with the user's paths.
SystemInfo* RunStartUp(bool fatalJson, nlohmann::ordered_json* calls);

// One per command, each in its own <Name>Command.cpp; listed in main.cpp.
extern const Command kRunCommand;
extern const Command kCheckCommand;
extern const Command kCrcCommand;
extern const Command kSetCommand;
extern const Command kTunersCommand;
extern const Command kDiffCommand;
extern const Command kParamCommand;
extern const Command kLintCommand;
extern const Command kReportCommand;
extern const Command kShowCommand;
extern const Command kGetCommand;
extern const Command kServeCommand;

}  // namespace tool
