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

// Whether the entry describes the key asked for: "section:key" as a step
// spells it (patterns allowed), or a bare key name in any section.
bool Describes(const keyref::Entry& e, const std::string& asked) {
    // A colon means the full spelling was asked for, so the whole pattern has to match, section
    // included.
    if (asked.find(':') != std::string::npos) return keyref::Matches(e, asked);
    // Matches() takes a whole entry, so a bare name is compared with a copy whose section is cut
    // off. A key "panel:m_bPanelDither" becomes "m_bPanelDither". If the key has no colon, find()
    // gives npos, npos + 1 wraps to 0 and the key is kept whole.
    keyref::Entry name = e;
    name.key = e.key.substr(e.key.find(':') + 1);
    return keyref::Matches(name, asked);
}

// The entries to print: of the role (or all), and with keys asked for, those
// that describe one of them; the entries of a key any component may ask for
// only with a file role given, and where no other entry describes the key.
// Keys no entry describes go to unknown.
std::vector<const keyref::Entry*> Select(bool all, keyref::Role only,
                                         const std::vector<std::string>& asked,
                                         std::vector<std::string>* unknown) {
    // The result points at the entries of Reference() itself, not at copies, so it is valid only
    // as long as that table is.
    std::vector<const keyref::Entry*> out;
    // For each asked key, any records that an entry in scope describes it, and specific that one
    // does which is not an any-name entry. Both must be complete before the second loop, since an
    // any-name entry may stand ahead of the specific one that displaces it.
    std::vector<bool> specific(asked.size()), any(asked.size());
    for (const keyref::Entry& e : keyref::Reference())
        for (size_t i = 0; i < asked.size(); ++i)
            if ((all || e.role == only) && !(all && keyref::AnyName(e)) && Describes(e, asked[i])) {
                // Without a file role the any-name entries never get here, so a key that only they
                // would match ends up in unknown.
                any[i] = true;
                if (!keyref::AnyName(e)) specific[i] = true;
            }
    for (size_t i = 0; i < asked.size(); ++i)
        if (!any[i]) unknown->push_back(asked[i]);
    // Going over the table again, rather than over the asked keys, keeps the output in reference
    // order and lists an entry once even when two asked keys match it.
    for (const keyref::Entry& e : keyref::Reference()) {
        if (!all && e.role != only) continue;
        // With no key asked for, every entry in scope is shown, any-name entries included, whether
        // or not a role was given.
        bool shown = asked.empty();
        for (size_t i = 0; i < asked.size() && !shown; ++i)
            shown = Describes(e, asked[i]) && (!keyref::AnyName(e) || (!all && !specific[i]));
        if (shown) out.push_back(&e);
    }
    return out;
}

// Regroups the selected entries by role in the order of kRoles, keeping their relative order
// within each role.
void PrintText(std::FILE* out, const std::vector<const keyref::Entry*>& entries) {
    bool first = true;
    for (keyref::Role role : keyref::kRoles) {
        bool header = false;
        for (const keyref::Entry* entry : entries) {
            const keyref::Entry& e = *entry;
            if (e.role != role) continue;
            // The header waits for the first entry of its role, so a role with nothing selected
            // prints nothing. The blank line goes before every header except the first one
            // printed.
            if (!header) {
                std::fprintf(out, "%s[%s] %s\n", first ? "" : "\n", keyref::RoleName(role),
                             keyref::RoleFile(role));
                first = false;
                header = true;
            }
            std::string form = keyref::FormName(e.form);
            // A count of 0 stands for a form without one; an entry of 101 items adds " of 101".
            if (e.entries != 0) form += " of " + std::to_string(e.entries);
            const std::string range = keys::RangeText(e);
            if (!range.empty()) form += ", " + range;
            std::fprintf(out, "  %s\n", e.key.c_str());
            std::fprintf(out, "      form:    %s\n", form.c_str());
            std::fprintf(out, "      missing: %s\n", keys::MissingText(e).c_str());
            // Printed only when the entry has both a line and a condition. The outcome of an
            // absent key is told by the "missing" line above instead.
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
    std::vector<std::string> asked;
    CommandLine line(kKeysCommand, session);
    line.AddJson(&json);
    line.AddArguments(&asked, "KEY");
    line.App()
        .add_option("-f,--file", file, "only the keys of this file role")
        ->type_name(RoleNames("|"));
    line.App().add_flag("--man", man, "systeminfo-board(5) in roff");
    line.App()
        .add_option("--schema", schema, "the JSON Schema (draft 2020-12) of one file role")
        ->type_name(RoleNames("|"));
    // The starting value is only a filler. Select() ignores the role when file is empty, and
    // SchemaText() is called only with a schema name that has been resolved. Both options can
    // share the variable because the check below rejects giving them together.
    keyref::Role role = keyref::Role::kSys;
    // Returns the complaint to show, or an empty string when the options fit together.
    line.Check([&] {
        for (const std::string* name : {&file, &schema})
            if (!name->empty() && !keyref::RoleByName(*name, &role))
                return "unknown file role '" + *name + "' (one of " + RoleNames(", ") + ")";
        // The flags add up as 0 or 1 each before the comparison: --man with --json gives 1 + 1 + 0
        // = 2 and is refused, while one of them alone gives 1 and passes.
        if (man + json + !schema.empty() > 1)
            return std::string("--man, --json and --schema exclude each other");
        if (man && !file.empty()) return std::string("--man describes every file");
        if (!schema.empty() && !file.empty())
            return std::string("--schema names its file role itself");
        return std::string();
    });
    // A negative status means carry on; zero or more is the command's finished exit status.
    if (int status = line.Parse(args); status >= 0) return status;
    // The plain arguments are known only once the line is parsed.
    if ((man || !schema.empty()) && !asked.empty())
        return UsageError(kKeysCommand, "KEY goes with the listing, not --man or --schema");

    if (man) {
        keys::PrintManPage(stdout, SYSTEMINFO_VERSION);
    } else if (!schema.empty()) {
        std::fputs(keys::SchemaText(role).c_str(), stdout);
    } else {
        std::vector<std::string> unknown;
        const std::vector<const keyref::Entry*> entries =
            Select(file.empty(), role, asked, &unknown);
        if (json) {
            // Starting from an explicit array makes an empty selection print [] rather than null.
            keys::Json doc = keys::Json::array();
            for (const keyref::Entry* e : entries) doc.push_back(keys::EntryJson(*e));
            std::printf("%s\n", JsonText(doc, 2).c_str());
        } else {
            PrintText(stdout, entries);
        }
        // Complaints go to stderr after the listing, so the keys that were found are still printed
        // and JSON on stdout stays parseable. Without -f the hint points to the two roles whose
        // any-name entries were left out of the search.
        for (const std::string& key : unknown)
            std::fprintf(stderr, "systeminfo keys: the library reads no key %s%s\n", key.c_str(),
                         file.empty() ? " (a component may ask for any key of the model INI or "
                                        "the module files: -f model or -f module)"
                                      : (" in a " + file + " file").c_str());
        // One unknown key is enough to fail the command, even when the other keys matched.
        if (!unknown.empty()) return kCheckFailed;
    }
    return kOk;
}

}  // namespace

const Command kKeysCommand = {
    "keys",
    "keys [-f ROLE] [--json] [KEY...] | --man | --schema=ROLE",
    "the board file reference: every key the library reads",
    KeysMain,
    "For each key: the file role it lives in, section:key (<n> stands for a\n"
    "number the step chooses: a set, a port, a mode, a table), the form it is\n"
    "read in, the member it fills and so the values that survive, what a\n"
    "missing key becomes (or the fatal line), the SDK call it reaches and when\n"
    "it is read at all. File roles: sys, model, panel, board, dlc, colormatrix,\n"
    "pcmode, tunermode, module, stickgamma (a USB stick's gamma table). The\n"
    "reference comes from the steps' own key tables; systeminfo-board(5) is\n"
    "the same as a manual page.\n"
    "KEY (section:key, or a key name in any section) lists only the entries\n"
    "that describe it; status 1 when the library reads no such key.\n",
    kReadOnly};

}  // namespace tool
