// systeminfo-board(5): the reference as a manual page, grouped by file and
// section, with one example of each value form.
#include <map>
#include <vector>

#include "keys/KeyFacts.h"
#include "keys/Keys.h"

namespace tool {
namespace keys {
namespace {

// roff text: backslashes escaped, hyphens as minus signs where they are
// options or signs, a leading dot or quote kept as text.
std::string Roff(const std::string& s) {
    std::string out;
    for (char c : s) {
        // "\e" prints a backslash; a bare one would start a roff escape.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line starting with a dot or an apostrophe is a roff request and would vanish from the
    // page. The zero-width "\&" in front prevents that: ".ini" becomes "\&.ini". It is added after
    // the loop because the loop would escape its backslash. Only the first character is examined,
    // so s has to be a single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// A key without a colon is its own section: find() gives npos and substr() takes the whole string.
std::string SectionOf(const std::string& key) { return key.substr(0, key.find(':')); }

// Explains each value form once, ahead of the entries that refer to it by name. The headings come
// from FormName(), as in the entries, so the two match. Nothing ties the table to the enum, so a
// new form needs its own row here to be explained.
void Forms(std::FILE* out) {
    const struct {
        keyref::Form form;
        const char* text;
        const char* example;
    } kForms[] = {
        {keyref::Form::kInteger,
         "strtol with base 0 (decimal, 0x hexadecimal, a leading 0 octal), as an int, then cut "
         "to the member: a narrower member keeps the low bits. Text after the number is ignored; "
         "text that is no number reads 0.",
         "m_wPanelWidth = 1920"},
        {keyref::Form::kUnsigned, "strtoul with base 0, as an unsigned int.",
         "FBL_THRESHOLD = 148500000"},
        {keyref::Form::kBoolean,
         "the first character: y, Y, t, T or 1 is true (1), n, N, f, F or 0 false (0); any other "
         "value reads as the default.",
         "m_bPanelDither = 1"},
        {keyref::Form::kText, "the text as written (quotes removed).", "m_pPanelName = FHD_PANEL"},
        {keyref::Form::kPath,
         "the board path of a file (/config/..., /Customer/...); on a PC it is taken under the "
         "board root.",
         "m_pPanelName = /config/panel/FullHD.ini"},
        {keyref::Form::kList,
         "items between braces, separated by commas; the entry says how many items its member "
         "holds and their base (hexadecimal items may be written with or without 0x).",
         "parameter_r = {0x00, 0x04, 0x08}"},
        {keyref::Form::kByteList,
         "decimal items between braces, each up to 255; more items than the member holds are "
         "fatal.",
         "hue_curve[101] = {0, 1, 2, 50}"},
        {keyref::Form::kHexSet,
         "exactly so many hexadecimal bytes between braces; fewer are fatal.",
         "u8KeyCode_1 = {0x46, 0xA1, 0xA2, 0xA4, 0xA3, 0xA6, 0xA8, 0xA5}"},
    };
    std::fputs(".SH VALUE FORMS\n", out);
    for (const auto& f : kForms) {
        // .TP takes the following line as the tag and indents what comes after it; .br starts a
        // new line without leaving that indented paragraph. The table holds plain text, so it is
        // escaped here and must not contain roff of its own.
        std::fprintf(out, ".TP\n.B %s\n%s\n.br\nExample:\n.B %s\n", keyref::FormName(f.form),
                     Roff(f.text).c_str(), Roff(f.example).c_str());
    }
}

// Writes one entry as a tagged paragraph. The tag leaves out the section, which the .SS heading
// above the entry already gives.
void Entry(std::FILE* out, const keyref::Entry& e) {
    std::string form = keyref::FormName(e.form);
    if (e.entries != 0) form += " of " + std::to_string(e.entries);
    const std::string range = RangeText(e);
    std::fprintf(out, ".TP\n.B %s\n", Roff(e.key.substr(e.key.find(':') + 1)).c_str());
    // The range is escaped too, since it may hold hyphens: "8-bit" becomes "8\-bit". The closing
    // period comes from the format, here and in the lines below, so an entry text that ended in
    // one would print two.
    std::fprintf(out, "%s%s.\n", Roff(form).c_str(),
                 range.empty() ? "" : Roff(", " + range).c_str());
    std::fprintf(out, ".br\nMissing: %s.\n", Roff(MissingText(e)).c_str());
    // Needs both the line and its condition; an entry with a line but no condition gets no
    // sentence here.
    if (e.fatalLine != 0 && !e.fatalWhen.empty())
        std::fprintf(out, ".br\nFatal when %s (ASSERT FAIL line %d).\n", Roff(e.fatalWhen).c_str(),
                     e.fatalLine);
    if (e.namesFile) std::fprintf(out, ".br\nNames the %s file.\n", keyref::RoleName(e.named));
    std::fprintf(out, ".br\nReaches %s: %s.\n", Roff(e.sdk).c_str(), Roff(e.member).c_str());
    if (!e.when.empty()) std::fprintf(out, ".br\nRead only when %s.\n", Roff(e.when).c_str());
    // The note starts its output line, so this is where the protection of a leading dot or
    // apostrophe in Roff() matters.
    if (!e.note.empty()) std::fprintf(out, ".br\n%s.\n", Roff(e.note).c_str());
}

}  // namespace

// Writes the whole page in order: title, introduction, value forms, one .SH per file role and the
// closing reference. The empty argument in .TH is the date field.
void PrintManPage(std::FILE* out, const std::string& version) {
    std::fprintf(out, ".TH SYSTEMINFO-BOARD 5 \"\" \"systeminfo %s\" \"File Formats\"\n",
                 Roff(version).c_str());
    // This text is already roff, with its hyphens escaped by hand, so it must not go through
    // Roff(), which would escape the backslashes again.
    std::fputs(
        ".SH NAME\n"
        "systeminfo\\-board \\- the keys of the set's board INI files\n"
        ".SH DESCRIPTION\n"
        "The configuration service reads the set's INI files: sys.ini, the model INI it names,\n"
        "and the panel, board, DLC, colour-matrix, PC mode, tuner mode and module files the\n"
        "model INI names. This page lists every key it reads, file by file and section by\n"
        "section: the form the value is read in, the member it fills and so the values that\n"
        "survive, what a missing key becomes (or the line of the fatal error it causes), the SDK\n"
        "call it reaches, and when it is read at all.\n"
        ".PP\n"
        "Section and key names are not case-sensitive. In a key, <n> stands for a number the\n"
        "step chooses (a set, a port, a mode, a table), <section> and <key> for any name a\n"
        "component asks for. A fatal error ends the process after printing\n"
        ".B ASSERT FAIL: ./src/SystemInfo\n"
        "with the function and the line given here.\n"
        ".PP\n"
        "The same reference is printed by\n"
        ".BR \"systeminfo keys\" ,\n"
        "as JSON by\n"
        ".BR \"systeminfo keys \\-\\-json\" ,\n"
        "and as a JSON Schema per file by\n"
        ".BR \"systeminfo keys \\-\\-schema\" \" ROLE\" .\n",
        out);
    Forms(out);
    // Every role gets its heading and file description, even if the reference has no entries for
    // it.
    for (keyref::Role role : keyref::kRoles) {
        std::fprintf(out, ".SH FILE %s\n%s.\n", keyref::RoleName(role),
                     Roff(keyref::RoleFile(role)).c_str());
        // Sections in the order their first key is read.
        std::vector<std::string> order;
        // The map gathers a section's entries even when they are scattered through the reference,
        // but it iterates alphabetically, so the order vector decides how the sections are
        // printed.
        std::map<std::string, std::vector<const keyref::Entry*>> bySection;
        for (const keyref::Entry& e : keyref::Reference()) {
            if (e.role != role) continue;
            const std::string section = SectionOf(e.key);
            // Indexing creates an empty list the first time a section is seen, and that emptiness
            // marks it as new, so the test has to come before the push. Entries a:x, b:y, a:z give
            // the order a, b, with x and z together under a.
            if (bySection[section].empty()) order.push_back(section);
            bySection[section].push_back(&e);
        }
        for (const std::string& section : order) {
            std::fprintf(out, ".SS [%s]\n", Roff(section).c_str());
            for (const keyref::Entry* e : bySection[section]) Entry(out, *e);
        }
    }
    std::fputs(
        ".SH SEE ALSO\n"
        ".BR systeminfo (1)\n",
        out);
}

}  // namespace keys
}  // namespace tool
