// systeminfo diff: what the SDK receives differently from two board trees.
//
// The library is a process-wide singleton (SysIniBlock, the SDK log), so each
// tree is configured by a child run of this same program ("run --json") and
// the two documents are compared here, call by call and member by member.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "session/ChildRun.h"
#include "session/Session.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

// Carries one tree from its child process to the report. RunBoth fills in status, output and
// document; DiffMain stops if either document is null; CompareCalls then pairs the calls and has
// CompareValues descend into their arguments, and PrintText or DiffDocument renders the result.
// The real path has to be set before RunBoth, which uses it to strip the root from the logged
// strings. The fatal entries are compared apart from the calls, so two equal call logs can still
// count as different.
struct ChildRun {
    std::string dir;   // as the user named it
    std::string real;  // its real path, as the child prints it
    int status = -1;   // exit status, -1 when it did not exit
    std::string out, err;
    Json doc;  // the run document, null when there is none
};

// Resolves links and relative parts; when that fails, the name is kept as given.
std::string RealPath(const std::string& dir) {
    char resolved[PATH_MAX];
    return realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
}

// Paths under a tree's root read as board paths, so that the same file in
// both trees compares equal.
void StripRoot(Json& j, const std::string& root) {
    // Under "/" a path already is a board path, so there is nothing to cut.
    if (root.empty() || root == "/") return;
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // With root "/tmp/a", "/tmp/a/config/sys.ini" becomes "/config/sys.ini", but "/tmp/ab/x"
        // stays, because the character after the prefix must be a slash. The size test comes
        // first, so that character exists.
        if (s.size() > root.size() && s.compare(0, root.size(), root) == 0 && s[root.size()] == '/')
            j = s.substr(root.size());
    } else if (j.is_structured()) {
        // Iterating over an object yields its values, so member names are left untouched.
        for (auto& item : j) StripRoot(item, root);
    }
}

// Returns false only when a child could not be started. A child that ran but gave no usable
// document still counts as true here and is recognised by its null doc, which the caller has to
// test.
bool RunBoth(ChildRun& a, ChildRun& b, const BoardAnswers& answers, std::string* error) {
    ChildRun* runs[] = {&a, &b};
    // Both run at once.
    ToolChild children[2];
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        std::vector<std::string> args = {"run", "--json", "--root", runs[i]->dir};
        args.insert(args.end(), answers.asArgs.begin(), answers.asArgs.end());
        ok = children[i].Start(args, error);
    }
    // Waits on both entries even after a failed start, so a first child that is already running is
    // not left behind when the second cannot start.
    for (int i = 0; i < 2; ++i) {
        ChildResult r = children[i].Wait();
        runs[i]->status = r.status;
        runs[i]->out = std::move(r.out);
        runs[i]->err = std::move(r.err);
        PassOnWouldRepair(runs[i]->err, stderr);
        // With exceptions turned off, bad text gives a discarded value instead of a throw. The
        // shape test that follows is what lets later code index "status", "fatal" and "calls" on
        // const documents, where a missing key would be undefined behaviour.
        runs[i]->doc = Json::parse(runs[i]->out, nullptr, false);
        const Json& d = runs[i]->doc;
        if (d.is_discarded() || !d.is_object() || !d.contains("status") || !d.contains("fatal") ||
            !d.contains("calls") || !d["calls"].is_array()) {
            runs[i]->doc = nullptr;
        } else {
            RestoreBytes(runs[i]->doc);  // compared and shown by their own bytes
            // Comes after the bytes are restored, so that the root is matched against the path's
            // own bytes.
            StripRoot(runs[i]->doc["calls"], runs[i]->real);
        }
    }
    return ok;
}

// Null on one side stands for a member that side does not have, as well as for one whose value is
// null.
struct MemberDiff {
    std::string member;
    Json a, b;
};

constexpr size_t kMaxElementLines = 8;  // beyond this a scalar array differs as a whole

// Appends one entry per difference, growing name into a path such as "arg0.member[3]" on the way
// down. Equal values return at once, so whatever passes the first test yields at least one entry.
// Values of different kinds, and arrays of different lengths, are not taken apart but reported
// whole.
void CompareValues(const std::string& name, const Json& a, const Json& b,
                   std::vector<MemberDiff>& out) {
    if (a == b) return;
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string member = name + "." + it.key();
            // The key is looked for before indexing, since operator[] on a const object requires
            // it to exist.
            if (b.contains(it.key()))
                CompareValues(member, *it, b[it.key()], out);
            else
                out.push_back({member, *it, nullptr});
        }
        // The first pass walked the members of a, so this one adds only those that b alone has;
        // they come last in the output.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) out.push_back({name + "." + it.key(), nullptr, *it});
        return;
    }
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        bool structured = false;
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            structured = structured || a[i].is_structured() || b[i].is_structured();
            if (a[i] != b[i]) ++differing;
        }
        // Eight differing numbers in an array of 256 give eight entries; nine give a single entry
        // with both arrays in full. An array holding a record or another array is descended into
        // whatever the count, so that the differing member can be named.
        if (structured || differing <= kMaxElementLines) {
            for (size_t i = 0; i < a.size(); ++i)
                CompareValues(name + "[" + std::to_string(i) + "]", a[i], b[i], out);
            return;
        }
    }
    out.push_back({name, a, b});
}

// As CompareCalls builds it, either both indexes are set and members is not empty, or one index is
// -1 and members is empty.
struct CallDiff {
    std::string call;
    long a = -1, b = -1;  // index in each log, -1 when the call is not there
    std::vector<MemberDiff> members;
};

// Pairs the two call logs by a longest common subsequence of call names, so
// that a call missing from one side does not shift every later pair.
std::vector<CallDiff> CompareCalls(const Json& a, const Json& b) {
    const size_t n = a.size(), m = b.size();
    // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay zero and stand for an exhausted log, so i + 1 and j + 1 can be
    // read at the edges.
    std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
    // Runs from the end because each cell needs its right and lower neighbours. The
    // test-then-decrement form lets the unsigned index reach 0 and stop.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = a[i]["call"] == b[j]["call"] ? lcs[i + 1][j + 1] + 1
                                                     : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<CallDiff> out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Pairing equal names at the front of both logs never shortens the common subsequence, so
        // the table is consulted only when the names differ.
        if (i < n && j < m && a[i]["call"] == b[j]["call"]) {
            CallDiff d{
                a[i]["call"].get<std::string>(), static_cast<long>(i), static_cast<long>(j), {}};
            const Json& argsA = a[i]["args"];
            const Json& argsB = b[j]["args"];
            // An argument that only one call has is compared with null, and so is reported with
            // its whole value.
            const size_t count = std::max(argsA.size(), argsB.size());
            for (size_t k = 0; k < count; ++k)
                CompareValues("arg" + std::to_string(k), k < argsA.size() ? argsA[k] : Json(),
                              k < argsB.size() ? argsB[k] : Json(), d.members);
            // Pairs without a difference are dropped, which is why each entry keeps its own
            // positions in the two logs.
            if (!d.members.empty()) out.push_back(std::move(d));
            ++i, ++j;
        } else if (j == m || (i < n && lcs[i + 1][j] >= lcs[i][j + 1])) {
            // Skips the side that keeps the longer match. For a = X, Y and b = Y, lcs[1][0] is 1
            // and lcs[0][1] is 0, so X is listed as only in a and the two Ys then pair. A tie
            // skips in a first.
            out.push_back({a[i]["call"].get<std::string>(), static_cast<long>(i), -1, {}});
            ++i;
        } else {
            out.push_back({b[j]["call"].get<std::string>(), -1, static_cast<long>(j), {}});
            ++j;
        }
    }
    return out;
}

void PrintText(std::FILE* out, const std::vector<CallDiff>& diffs, const ChildRun& a,
               const ChildRun& b) {
    for (const CallDiff& d : diffs) {
        std::fprintf(out, "%s\n", d.call.c_str());
        if (d.b < 0)
            std::fprintf(out, "  only in %s\n", a.dir.c_str());
        else if (d.a < 0)
            std::fprintf(out, "  only in %s\n", b.dir.c_str());
        for (const MemberDiff& m : d.members)
            std::fprintf(out, "  %s = %s -> %s\n", m.member.c_str(), TextValue(m.a).c_str(),
                         TextValue(m.b).c_str());
    }
    if (a.doc["fatal"] != b.doc["fatal"]) {
        std::fprintf(out, "fatal configuration error\n");
        std::fprintf(out, "  %s: %s\n", a.dir.c_str(), TextValue(a.doc["fatal"]).c_str());
        std::fprintf(out, "  %s: %s\n", b.dir.c_str(), TextValue(b.doc["fatal"]).c_str());
    }
    // An empty list means that every call was paired, so the count from a holds for b as well.
    if (diffs.empty() && a.doc["fatal"] == b.doc["fatal"])
        std::fprintf(out, "no differences in %zu SDK calls\n", a.doc["calls"].size());
}

// An index of -1 becomes null in the document, and status is the caller's verdict, written as
// given.
Json DiffDocument(const std::vector<CallDiff>& diffs, const ChildRun& a, const ChildRun& b,
                  const char* status) {
    Json calls = Json::array();
    for (const CallDiff& d : diffs) {
        Json members = Json::array();
        for (const MemberDiff& m : d.members)
            members.push_back(Json{{"member", m.member}, {"a", m.a}, {"b", m.b}});
        calls.push_back(Json{{"call", d.call},
                             {"a", d.a < 0 ? Json() : Json(d.a)},
                             {"b", d.b < 0 ? Json() : Json(d.b)},
                             {"members", std::move(members)}});
    }
    auto side = [](const ChildRun& r) {
        return Json{{"root", r.dir}, {"status", r.doc["status"]}, {"fatal", r.doc["fatal"]}};
    };
    return Json{{"status", status}, {"a", side(a)}, {"b", side(b)}, {"calls", std::move(calls)}};
}

int DiffMain(Session& session, std::vector<std::string>& commandLine) {
    std::string error;
    BoardAnswers answers;
    bool json = false;
    std::vector<std::string> args;
    CommandLine line(kDiffCommand, session);
    line.AddJson(&json);
    line.AddArguments(&args, "DIR_A DIR_B");
    line.AddBoardAnswers(&answers);
    // Scanned ahead of the parser to give --root a message of its own. The scan stops at "--",
    // since what follows that is a plain argument.
    for (const std::string& a : commandLine) {
        if (a == "--") break;
        if (a == "--root" || a.compare(0, 7, "--root=") == 0 || a == "-r")
            return UsageError(kDiffCommand, "--root does not apply: name the two trees");
    }
    if (int status = line.Parse(commandLine); status >= 0) return status;
    if (args.size() != 2) return UsageError(kDiffCommand, "needs two board trees");

    ChildRun a, b;
    a.dir = args[0];
    b.dir = args[1];
    // Both names are checked before any child is started, so a mistyped second tree costs no run.
    for (ChildRun* r : {&a, &b}) {
        if (!std::filesystem::is_directory(r->dir))
            return UsageError(kDiffCommand, "no board tree at '" + r->dir + "'");
        r->real = RealPath(r->dir);
    }
    if (!RunBoth(a, b, answers, &error)) {
        std::fprintf(stderr, "systeminfo diff: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    // Must precede every use of the documents below. The child's own stderr is printed first,
    // because without a document it is the only account of what happened.
    for (const ChildRun* r : {&a, &b}) {
        if (r->doc.is_null()) {
            std::fprintf(stderr,
                         "%ssysteminfo diff: the run on %s printed no document (status %d)\n",
                         r->err.c_str(), r->dir.c_str(), r->status);
            return kFatalOrUsage;
        }
    }
    // Fatal outranks the comparison: two trees that fail in the same way still end with status 2,
    // not 0.
    const bool fatal = a.doc["status"] != "ok" || b.doc["status"] != "ok";
    // The library's own lines of a run that failed explain the failure.
    for (const ChildRun* r : {&a, &b})
        if (r->doc["status"] != "ok")
            std::fprintf(stderr, "%s: configuration ends with a fatal error:\n%s", r->dir.c_str(),
                         r->err.c_str());

    // A run that ended fatally is compared too, since its document was required to have a calls
    // array.
    const std::vector<CallDiff> diffs = CompareCalls(a.doc["calls"], b.doc["calls"]);
    const bool differ = !diffs.empty() || a.doc["fatal"] != b.doc["fatal"];
    if (json)
        std::printf("%s\n", JsonText(DiffDocument(diffs, a, b,
                                                  fatal    ? "fatal"
                                                  : differ ? "different"
                                                           : "same"),
                                     2)
                                .c_str());
    else
        PrintText(stdout, diffs, a, b);
    return fatal ? kFatalOrUsage : differ ? kCheckFailed : kOk;
}

}  // namespace

const Command kDiffCommand = {
    "diff",
    "diff DIR_A DIR_B [--json] [board answers]",
    "compare what the SDK receives from two board trees",
    DiffMain,
    "Runs each tree in a child 'systeminfo run --json' and pairs the SDK calls of\n"
    "the two runs in order. Prints, per call, only the members that differ, as\n"
    "'arg0.member = A -> B' (arrays by element, records by member), and the calls\n"
    "that only one tree makes. Paths under either tree are compared as board paths.\n"
    "With --json: {\"status\": \"same\"|\"different\"|\"fatal\", \"a\": {...}, \"b\": {...},\n"
    "\"calls\": [{\"call\", \"a\", \"b\", \"members\": [{\"member\", \"a\", \"b\"}]}]}.\n"
    "Exit status: 0 the trees configure the SDK alike, 1 they differ, 2 a fatal\n"
    "configuration error in either tree or a usage error.\n"
    "The children of a cross-built tool run under the emulator its build was\n"
    "configured with, when that is on the PATH; SYSTEMINFO_EMULATOR names another\n"
    "command to run them with (empty: none).\n",
    kReadOnly};

}  // namespace tool
