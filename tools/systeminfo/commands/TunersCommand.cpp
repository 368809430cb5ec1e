// systeminfo tuners: the tuner mode table the set builds, and whether a set
// of digital standards wanted at once can each get a tuner.
#include <cstdio>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "session/Session.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

// Runs the library's start-up configuration on a prepared board, copies out the tuner mode table
// it builds, and prints that table as text or as one JSON document. The requested standards are
// split and checked against the known names before the board is touched, then tested together for
// a conflict. Library calls happen between sending the library's output to stderr and ending that
// redirection, so stdout carries just the report. Results are held in local copies, and the
// service object is deleted after printing.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Empty pieces are dropped, so "DVBT,,DVBC," gives two names. When no comma is left, end
    // becomes text.size() and start moves one past it, which ends the loop; an empty text makes
    // one pass and adds nothing.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int TunersMain(Session& session, std::vector<std::string>& args) {
    std::string root, want, error;
    BoardAnswers answers;
    bool json = false;
    CommandLine line(kTunersCommand, session);
    line.AddRoot(&root);
    line.App()
        .add_option("-w,--want", want, "digital standards wanted at once")
        ->type_name("STD,STD...");
    line.AddJson(&json);
    line.AddBoardAnswers(&answers);
    // A status of zero or more means parsing has already settled the exit status; a negative one
    // lets the command go on.
    if (int status = line.Parse(args); status >= 0) return status;
    // Presence is counted apart from the text, so an empty --want still counts as asked: it tests
    // an empty list and prints "(nothing)".
    const bool hasWant = line.App().count("--want") > 0;

    // The library ends the process on a name it does not know; a user's typo
    // is a usage error instead.
    const std::vector<std::string> wanted = SplitNames(want);
    for (const std::string& name : wanted) {
        if (DtvMasksByName().count(name) == 0)
            return UsageError(kTunersCommand, "--want: '" + name +
                                                  "' is not a digital standard (DVBT, DVBT2, DVBC, "
                                                  "DVBS, DVBS2, ATSC, ISDB, DTMB)");
    }

    // This comes before GetInstance, so a failure here returns with no service object to delete.
    if (!session.PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo tuners: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    session.SendLibraryOutputToStderr();
    session.EndFatal(json);

    // The table is what the start-up configuration builds, so build it the
    // same way.
    SystemInfo* si = SystemInfo::GetInstance();
    // The two set-up calls run in this order before the table and route queries, which read what
    // they leave in the object.
    si->PreSetSystemInfo();
    si->SetSystemInfo();
    const std::vector<std::vector<std::string>> table = si->GetTunerModeTable();
    bool conflict = false;
    if (hasWant) {
        std::vector<EN_DTV_TYPE> types;
        for (const std::string& name : wanted) types.push_back(si->GetDTVRouteEnumByString(name));
        conflict = si->IsDTVRouteConflict(types);
    }
    // The standard the SDK reports behind each route given with --route.
    std::vector<std::pair<int, std::string>> routes;
    // Each route index is narrowed to U8 for the library call, while the report keeps the index as
    // it was given.
    for (const auto& entry : answers.routeModes) {
        const EN_DTV_TYPE type = si->GetDTVRouteEnumByRouteIndex(static_cast<U8>(entry.first));
        // The number stands in when no known name maps to the type, so the route is still listed.
        std::string name = std::to_string(static_cast<int>(type));
        // The search does not stop at a match: if two names map to one type, the later in the
        // map's order is shown.
        for (const auto& known : DtvMasksByName())
            if (si->GetDTVRouteEnumByString(known.first) == type) name = known.first;
        routes.emplace_back(entry.first, name);
    }
    session.EndLibraryOutput();

    if (json) {
        Json doc = Json::object();
        doc["tuners"] = table;
        if (hasWant) {
            doc["want"] = wanted;
            doc["conflict"] = conflict;
        }
        if (!routes.empty()) {
            Json list = Json::array();
            for (const auto& [idx, name] : routes)
                list.push_back(Json{{"route", idx}, {"standard", name}});
            doc["routes"] = std::move(list);
        }
        std::fprintf(session.Out(), "%s\n", JsonText(doc, 2).c_str());
    } else {
        std::fprintf(session.Out(), "%zu tuner%s\n", table.size(), table.size() == 1 ? "" : "s");
        for (size_t i = 0; i < table.size(); ++i) {
            std::fprintf(session.Out(), "  tuner %zu:", i + 1);
            for (const std::string& mode : table[i])
                std::fprintf(session.Out(), " %s", mode.c_str());
            std::fprintf(session.Out(), "\n");
        }
        for (const auto& [idx, name] : routes)
            std::fprintf(session.Out(), "route %d: %s\n", idx, name.c_str());
        if (hasWant) {
            std::string list;
            for (const std::string& name : wanted) list += (list.empty() ? "" : ",") + name;
            std::fprintf(session.Out(), "want %s: %s\n", list.empty() ? "(nothing)" : list.c_str(),
                         conflict ? "conflict" : "no conflict");
        }
    }
    std::fflush(session.Out());
    delete si;
    // The flag stays false without --want, so printing the table alone exits with kOk.
    return conflict ? kCheckFailed : kOk;
}

}  // namespace

const Command kTunersCommand = {
    "tuners",
    "tuners [--root DIR] [--want STD,STD...] [--json] [board answers]",
    "print the tuner mode table; with --want, whether those standards conflict",
    TunersMain,
    "Runs the start-up configuration (its log goes to stderr) and prints each\n"
    "tuner with the modes it serves. --want DVBT,DVBC asks whether each standard\n"
    "can have a tuner of its own at the same time, assigned first fit in the order\n"
    "given (as the set does); exit status 1 when they conflict. Each route given\n"
    "with --route is printed with the standard the library finds behind it.\n"
    "With --json, one document {\"tuners\": [[modes]...], \"want\", \"conflict\",\n"
    "\"routes\": [{\"route\", \"standard\"}]} on stdout (the last three when asked).\n",
    kReadOnly};

}  // namespace tool
