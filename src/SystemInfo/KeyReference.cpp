// The board file reference, gathered from the steps' own descriptions.
#include "KeyReference.h"

#include <cctype>
#include <cstddef>

namespace keyref {
namespace {

struct RoleText {
    Role role;
    const char* name;
    const char* file;
};
const RoleText kRoleTexts[] = {
    {Role::kSys, "sys", "/config/sys.ini"},
    {Role::kModel, "model",
     "the model INI: sys.ini's model:gModelName, or select_model_via_project_id:Model_<n>"},
    {Role::kPanel, "panel",
     "the panel INI: the model INI's panel:m_pPanelName (a factory boot's P field chooses a "
     "factory panel instead)"},
    {Role::kBoard, "board", "the board INI: the model INI's board:m_pBoardName"},
    {Role::kDlc, "dlc", "/Customer/DLC/DLC.ini when it loads, else the model INI's DLC:m_pDLCName"},
    {Role::kColorMatrix, "colormatrix",
     "/Customer/ColorMatrix/ColorMatrix.ini when it loads, else the model INI's "
     "ColorMatrix:MatrixName"},
    {Role::kPcMode, "pcmode", "the PC mode table: the model INI's PcModeTable:m_pPcModeTable"},
    {Role::kTunerMode, "tunermode",
     "the tuner mode table: the model INI's Pip:TunerTableName (optional)"},
    {Role::kModule, "module",
     "the module parameter files: the model INI's module:m_pModuleName, then "
     "module:m_pModuleDefaultName"},
    {Role::kStickGamma, "stickgamma",
     "gamma0.ini on a USB stick, taken by the picture-quality update (UpdatePQParameterViaUsbKey)"},
};

// The order of these calls is the order of the entries. Find returns the first match, so where two
// patterns of one role both fit a key, the step called earlier here wins.
std::vector<Entry> Gather() {
    std::vector<Entry> out;
    AddFileSetKeys(&out);
    AddSystemRecordKeys(&out);
    AddPQSettingsKeys(&out);
    AddPanelKeys(&out);
    AddGammaKeys(&out);
    AddOverdriveKeys(&out);
    AddDlcKeys(&out);
    AddColorMatrixKeys(&out);
    AddTunerModeKeys(&out);
    AddInfraredKeys(&out);
    AddEdidKeys(&out);
    AddKeypadKeys(&out);
    AddTunerFrontEndKeys(&out);
    AddCurveKeys(&out);
    AddPcModeKeys(&out);
    AddAudioVideoKeys(&out);
    AddModuleKeys(&out);
    AddQueryKeys(&out);
    AddCustomerSectionKeys(&out);
    AddUsbUpdateKeys(&out);
    return out;
}

// Sets only what all entries share. The public builders below add the default and the width.
Entry Make(Role role, std::string key, Form form) {
    Entry e;
    e.role = role;
    e.key = std::move(key);
    e.form = form;
    return e;
}

// Pattern p from i against key k from j: "<n>" takes one or more digits,
// "<...>" any other one or more characters but a colon.
bool MatchFrom(const std::string& p, size_t i, const std::string& k, size_t j) {
    while (i < p.size()) {
        if (p[i] == '<') {
            const size_t close = p.find('>', i);
            // A '<' that is never closed makes the whole pattern match nothing.
            if (close == std::string::npos) return false;
            const bool digits = p.compare(i, close - i + 1, "<n>") == 0;
            size_t end = j;
            while (end < k.size() &&
                   (digits ? std::isdigit(static_cast<unsigned char>(k[end])) != 0 : k[end] != ':'))
                ++end;
            // Tries the longest run first and gives back one character at a time until the rest of
            // the pattern fits. With pattern "a<n>1" and key "a231", the digits first take "231"
            // and leave nothing for the "1"; stopping one earlier takes "23" and matches. The
            // bound stop > j keeps at least one character for the placeholder.
            for (size_t stop = end; stop > j; --stop)
                if (MatchFrom(p, close + 1, k, stop)) return true;
            return false;
        }
        // Literal characters compare without regard to case. The casts matter because tolower is
        // undefined for a negative char.
        if (j >= k.size() || std::tolower(static_cast<unsigned char>(p[i])) !=
                                 std::tolower(static_cast<unsigned char>(k[j])))
            return false;
        ++i;
        ++j;
    }
    // The key must be used up as well, so pattern "a:b" does not match key "a:bc".
    return j == k.size();
}

}  // namespace

const char* RoleName(Role role) {
    for (const RoleText& r : kRoleTexts)
        if (r.role == role) return r.name;
    return "?";
}

const char* RoleFile(Role role) {
    for (const RoleText& r : kRoleTexts)
        if (r.role == role) return r.file;
    return "?";
}

// The name must match exactly, case included. On false, *role is left untouched.
bool RoleByName(const std::string& name, Role* role) {
    for (const RoleText& r : kRoleTexts) {
        if (name == r.name) {
            *role = r.role;
            return true;
        }
    }
    return false;
}

const char* FormName(Form form) {
    switch (form) {
        case Form::kInteger:
            return "integer";
        case Form::kUnsigned:
            return "unsigned";
        case Form::kBoolean:
            return "boolean";
        case Form::kText:
            return "text";
        case Form::kPath:
            return "path";
        case Form::kList:
            return "list";
        case Form::kByteList:
            return "byte list";
        case Form::kHexSet:
            return "hex set";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

// The default is kept as decimal text, whatever base the INI file uses. The width set here is that
// of the int looked up; a caller that stores fewer bytes calls Width again, as Describe in
// SystemRecord.cpp does.
Entry Integer(Role role, std::string key, long long def) {
    Entry e = Make(role, std::move(key), Form::kInteger);
    e.hasDefault = true;
    e.def = std::to_string(def);
    e.Width(sizeof(int), true);
    return e;
}

Entry Unsigned(Role role, std::string key, unsigned long long def) {
    Entry e = Make(role, std::move(key), Form::kUnsigned);
    e.hasDefault = true;
    e.def = std::to_string(def);
    e.Width(sizeof(unsigned), false);
    return e;
}

Entry Boolean(Role role, std::string key, int def) {
    Entry e = Make(role, std::move(key), Form::kBoolean);
    e.hasDefault = true;
    e.def = std::to_string(def);
    e.Width(sizeof(int), true);
    return e;
}

Entry Text(Role role, std::string key, Form form) { return Make(role, std::move(key), form); }

// Unlike the form without def, this marks the entry as having a default, even when that text is
// empty.
Entry Text(Role role, std::string key, Form form, std::string def) {
    Entry e = Make(role, std::move(key), form);
    e.hasDefault = true;
    e.def = std::move(def);
    return e;
}

// The list is built on the first call and then kept until the program ends, so the pointers that
// Find returns into it stay valid.
const std::vector<Entry>& Reference() {
    static const std::vector<Entry> entries = Gather();
    return entries;
}

bool Matches(const Entry& e, const std::string& key) { return MatchFrom(e.key, 0, key, 0); }

// True for patterns that accept free section or key names. A pattern whose only placeholder is
// "<n>" does not count, since only the number varies there.
bool AnyName(const Entry& e) {
    return e.key.find("<section>") != std::string::npos || e.key.find("<key>") != std::string::npos;
}

// Takes a concrete key such as one read from a file, not a pattern, and returns null when no entry
// of that role fits it.
const Entry* Find(Role role, const std::string& key) {
    for (const Entry& e : Reference())
        if (e.role == role && Matches(e, key)) return &e;
    return nullptr;
}

}  // namespace keyref
