// systeminfo show and get: what the set reads from one INI file, through the
// library's own reader.
#include <cstdio>

#include "IniAccess.h"
#include "IniReader.h"
#include "cli/CommandLine.h"
#include "cli/FileArgument.h"
#include "cli/JsonStream.h"
#include "session/Session.h"

namespace tool {
namespace {

// The file's dictionary, or null with the reason on stderr.
dictionary* LoadNamed(const FileArgument& file, ini::Reading* reading) {
    if (!file.refusal.empty()) {
        std::fprintf(stderr, "systeminfo: cannot open %s\n", file.refusal.c_str());
        return nullptr;
    }
    std::string why;
    *reading = ini::ReadFile(file.real, false, &why);
    if (reading->dict == nullptr) {
        const std::string text = reading->problems.empty()
                                     ? "systeminfo: cannot open " + file.real + ": " + why + "\n"
                                     : ini::ProblemText(file.real, *reading);
        std::fputs(text.c_str(), stderr);
    }
    return reading->dict;
}

int ShowMain(Session& session, std::vector<std::string>& commandLine) {
    std::string root;
    bool json = false;
    std::vector<std::string> args;
    CommandLine line(kShowCommand, session);
    line.AddRoot(&root);
    line.AddJson(&json);
    line.AddArguments(&args, "FILE");
    if (int status = line.Parse(commandLine); status >= 0) return status;
    if (args.size() != 1)
        return UsageError(kShowCommand, args.empty() ? "no file given" : "one file only");

    if (!root.empty()) session.SetBoardRoot(root);
    const FileArgument file = ResolveFile(args[0]);
    ini::Reading r;
    dictionary* d = LoadNamed(file, &r);
    // The document is written entry by entry: a tree of it would hold many
    // times the file.
    if (json) {
        std::fputs("{\n", stdout);
        WriteJsonMember(stdout, "file", file.board, 1);
        std::fputs(",\n", stdout);
        WriteJsonMember(stdout, "loaded", d != nullptr, 1);
        std::fputs(",\n  \"entries\": [", stdout);
    }
    bool first = true;
    for (ssize_t i = 0; d != nullptr && i < d->size; ++i) {
        if (d->key[i] == nullptr) continue;
        const int line = r.lines[static_cast<size_t>(i)];
        if (json) {
            const sdkstub::Json entry = {
                {"key", d->key[i]},
                {"value", d->val[i] != nullptr ? sdkstub::Json(d->val[i]) : sdkstub::Json()},
                {"line", line}};
            std::fputs(first ? "\n    " : ",\n    ", stdout);
            WriteJson(stdout, entry, 2);
        } else if (d->val[i] == nullptr) {
            std::printf("%d: [%s]\n", line, d->key[i]);
        } else {
            std::printf("%d: %s = %s\n", line, d->key[i], d->val[i]);
        }
        first = false;
    }
    if (json) std::fputs(first ? "]\n}\n" : "\n  ]\n}\n", stdout);
    const bool loaded = d != nullptr;
    iniparser_freedict(d);
    return loaded ? kOk : kCheckFailed;
}

int GetMain(Session& session, std::vector<std::string>& commandLine) {
    std::string root;
    std::vector<std::string> args;
    CommandLine line(kGetCommand, session);
    line.AddRoot(&root);
    line.AddArguments(&args, "FILE KEY");
    if (int status = line.Parse(commandLine); status >= 0) return status;
    if (args.size() != 2) return UsageError(kGetCommand, "give one FILE and one KEY");

    if (!root.empty()) session.SetBoardRoot(root);
    const FileArgument file = ResolveFile(args[0]);
    // One pass that keeps only this key answers as the lookup in the whole
    // dictionary would; where it cannot be sure, the dictionary decides.
    std::string found;
    const ini::Found quick = file.refusal.empty()
                                 ? ini::LookUpInFile(file.real, args[1].c_str(), &found)
                                 : ini::Found::kUnsure;
    if (quick == ini::Found::kValue) std::printf("%s\n", found.c_str());
    if (quick != ini::Found::kUnsure) return quick == ini::Found::kValue ? kOk : kCheckFailed;
    ini::Reading r;
    dictionary* d = LoadNamed(file, &r);
    if (d == nullptr) return kCheckFailed;
    // A section name holds no value, as for every lookup of the library.
    const char* value = ini::GetString(d, args[1].c_str(), nullptr);
    if (value != nullptr) std::printf("%s\n", value);
    // The process ends next: its end gives the memory back at once, where
    // freeing a large file's entries one by one took a fifth of the command.
    // Held here, the dictionary stays reachable for leak checkers.
    [[maybe_unused]] static dictionary* left = nullptr;
    left = d;
    return value != nullptr ? kOk : kCheckFailed;
}

}  // namespace

const Command kShowCommand = {
    "show",
    "show [--root DIR] [--json] FILE",
    "print what the set reads from one INI file",
    ShowMain,
    "Every entry of the file's dictionary in the order the library keeps them,\n"
    "section entries included, each with the line it comes from (the last one,\n"
    "where a key is given twice): \"LINE: section:key = value\" or \"LINE: [section]\".\n"
    "--json prints {\"file\", \"loaded\", \"entries\": [{\"key\", \"value\", \"line\"}]},\n"
    "value null for a section; \"file\" is the board path.\n"
    "FILE is a board path (/config/sys.ini) in the tree of --root (else\n"
    "$SYSTEMINFO_ROOT, else /); a relative FILE is taken from the tree's root, not\n"
    "from the working folder. Status 1 when the file does not load or leads out of\n"
    "the tree (the reason on stderr).\n",
    kReadOnly};

const Command kGetCommand = {
    "get",
    "get [--root DIR] FILE KEY",
    "print one value of an INI file",
    GetMain,
    "KEY is section:key in any case, as the library looks it up. Prints the\n"
    "value; status 1 when the key is missing, names a section or the file does\n"
    "not load. FILE is a board path, as for show.\n",
    kReadOnly};

}  // namespace tool
