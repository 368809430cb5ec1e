// systeminfo keys: every key the library reads, file by file.
#include <cstdio>
#include <string>

#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "keys/KeyFacts.h"
#include "keys/Keys.h"
#include "session/Session.h"

namespace tool {
namespace {

// "sys, model, ..." (sep ", ") or "sys|model|..." (the word an option takes).
std::string RoleNames(const char* sep) {
    std::string names;
    for (keyref::Role r : keyref::kRoles)
        names += std::string(names.empty() ? "" : sep) + keyref::RoleName(r);
    return names;
}

void PrintText(std::FILE* out, bool all, keyref::Role only) {
    bool first = true;
    for (keyref::Role role : keyref::kRoles) {
        if (!all && role != only) continue;
        std::fprintf(out, "%s[%s] %s\n", first ? "" : "\n", keyref::RoleName(role),
                     keyref::RoleFile(role));
        first = false;
        for (const keyref::Entry& e : keyref::Reference()) {
            if (e.role != role) continue;
            std::string form = keyref::FormName(e.form);
            if (e.entries != 0) form += " of " + std::to_string(e.entries);
            const std::string range = keys::RangeText(e);
            if (!range.empty()) form += ", " + range;
            std::fprintf(out, "  %s\n", e.key.c_str());
            std::fprintf(out, "      form:    %s\n", form.c_str());
            std::fprintf(out, "      missing: %s\n", keys::MissingText(e).c_str());
            if (e.fatalLine != 0 && !e.fatalWhen.empty())
                std::fprintf(out, "      fatal:   %s (ASSERT FAIL line %d)\n", e.fatalWhen.c_str(),
                             e.fatalLine);
            if (e.namesFile)
                std::fprintf(out, "      names:   the %s file\n", keyref::RoleName(e.named));
            std::fprintf(out, "      reaches: %s: %s\n", e.sdk.c_str(), e.member.c_str());
            if (!e.when.empty()) std::fprintf(out, "      read:    only when %s\n", e.when.c_str());
            if (!e.note.empty()) std::fprintf(out, "      note:    %s\n", e.note.c_str());
        }
    }
}

int KeysMain(Session& session, std::vector<std::string>& args) {
    bool json = false, man = false;
    std::string file, schema;
    CommandLine line(kKeysCommand, session);
    line.AddJson(&json);
    line.App()
        .add_option("-f,--file", file, "only the keys of this file role")
        ->type_name(RoleNames("|"));
    line.App().add_flag("--man", man, "systeminfo-board(5) in roff");
    line.App()
        .add_option("--schema", schema, "the JSON Schema (draft 2020-12) of one file role")
        ->type_name(RoleNames("|"));
    keyref::Role role = keyref::Role::kSys;
    line.Check([&] {
        for (const std::string* name : {&file, &schema})
            if (!name->empty() && !keyref::RoleByName(*name, &role))
                return "unknown file role '" + *name + "' (one of " + RoleNames(", ") + ")";
        if (man + json + !schema.empty() > 1)
            return std::string("--man, --json and --schema exclude each other");
        if (man && !file.empty()) return std::string("--man describes every file");
        if (!schema.empty() && !file.empty())
            return std::string("--schema names its file role itself");
        return std::string();
    });
    if (int status = line.Parse(args); status >= 0) return status;

    if (man) {
        keys::PrintManPage(stdout, SYSTEMINFO_VERSION);
    } else if (!schema.empty()) {
        std::fputs(keys::SchemaText(role).c_str(), stdout);
    } else if (json) {
        keys::Json doc = keys::Json::array();
        for (const keyref::Entry& e : keyref::Reference())
            if (file.empty() || e.role == role) doc.push_back(keys::EntryJson(e));
        std::printf("%s\n", JsonText(doc, 2).c_str());
    } else {
        PrintText(stdout, file.empty(), role);
    }
    return kOk;
}

}  // namespace

const Command kKeysCommand = {
    "keys",
    "keys [-f ROLE] [--json] | --man | --schema=ROLE",
    "the board file reference: every key the library reads",
    KeysMain,
    "For each key: the file role it lives in, section:key (<n> stands for a\n"
    "number the step chooses: a set, a port, a mode, a table), the form it is\n"
    "read in, the member it fills and so the values that survive, what a\n"
    "missing key becomes (or the fatal line), the SDK call it reaches and when\n"
    "it is read at all. File roles: sys, model, panel, board, dlc, colormatrix,\n"
    "pcmode, tunermode, module. The reference comes from the steps' own key\n"
    "tables; systeminfo-board(5) is the same as a manual page.\n",
    kReadOnly};

}  // namespace tool
