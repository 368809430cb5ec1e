// The board file reference: every key the library reads, with the form it
// is read in, the member it fills, what a missing key becomes and when it
// is read at all. Each step describes its own keys beside its lookups (from
// its key tables where it has them); the host tool prints the reference,
// and its test holds it against the lookups of watched runs.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace keyref {

// The file a key lives in.
enum class Role {
    kSys,          // /config/sys.ini
    kModel,        // the model INI named by sys.ini
    kPanel,        // the panel INI named by the model INI
    kBoard,        // the board INI named by the model INI
    kDlc,          // the DLC INI (the customer's, else the model's)
    kColorMatrix,  // the colour-matrix INI (the customer's, else the model's)
    kPcMode,       // the PC mode table named by the model INI
    kTunerMode,    // the tuner mode table named by the model INI
    kModule,       // the module parameter files named by the model INI
    kStickGamma,   // a USB stick's gamma table, read by the picture-quality update
};
constexpr Role kRoles[] = {Role::kSys,    Role::kModel,       Role::kPanel,  Role::kBoard,
                           Role::kDlc,    Role::kColorMatrix, Role::kPcMode, Role::kTunerMode,
                           Role::kModule, Role::kStickGamma};
const char* RoleName(Role role);  // "sys", "model", ...
const char* RoleFile(Role role);  // how the file is found
bool RoleByName(const std::string& name, Role* role);

// The form a value is read in.
enum class Form {
    kInteger,   // strtol base 0 (decimal, 0x hex, 0 octal), then int
    kUnsigned,  // strtoul base 0, then unsigned int
    kBoolean,   // first character: y Y t T 1 true, n N f F 0 false
    kText,      // the text as written
    kPath,      // a board path of a file
    kList,      // "{a, b, ...}": items between the braces
    kByteList,  // "{a, b, ...}": items strtoul'd in the entry's base, cut to a byte
    kHexSet,    // "{0x10, 0x2F, ...}": hexadecimal bytes, so many items required
};
const char* FormName(Form form);

// How the value reaches its member.
enum class Store {
    kLowBits,    // its low bits, as many as the member has
    kNonZero,    // 1 when it is not 0, else 0
    kLowestBit,  // its lowest bit only
};

struct Entry {
    Role role = Role::kModel;
    // "section:key" as the step spells it; "<n>" stands for a number chosen
    // by the step (a set, a port, a mode index, a list member).
    std::string key;
    Form form = Form::kText;
    unsigned width = 0;  // bytes of the member the value is cut to; 0: none
    bool isSigned = false;
    Store store = Store::kLowBits;
    bool hasDefault = false;  // the lookup's default; without one, a missing key reads null
    std::string def;          // as given to the lookup: "-1", "250", "" ...
    // What a missing key does, where the step does more than take the default.
    std::string missing;
    int fatalLine = 0;      // the ASSERT FAIL line when the key is missing (or bad)
    std::string fatalWhen;  // what makes it fatal; empty: missing
    std::string sdk;        // the SDK call (or library member) it reaches
    std::string member;     // the record member it fills
    std::string when;       // the condition under which it is read; empty: always
    unsigned entries = 0;   // lists: the members filled
    int base = 0;           // byte lists: the base of their items
    std::string note;
    bool namesFile = false;  // the value is the board path of a file of role `named`
    Role named = Role::kSys;

    Entry& Names(Role file) {
        namesFile = true;
        named = file;
        return *this;
    }
    Entry& Sdk(std::string call, std::string recordMember) {
        sdk = std::move(call);
        member = std::move(recordMember);
        return *this;
    }
    template <class T>
    Entry& Into() {
        width = sizeof(T);
        isSigned = IsSigned<T>();
        return *this;
    }
    template <class T>
    static constexpr bool IsSigned() {
        if constexpr (std::is_enum<T>::value)
            return std::is_signed<typename std::underlying_type<T>::type>::value;
        else
            return std::is_signed<T>::value;
    }
    Entry& Width(unsigned bytes, bool signedMember) {
        width = bytes;
        isSigned = signedMember;
        return *this;
    }
    Entry& Stored(Store how) {
        store = how;
        return *this;
    }
    Entry& When(std::string condition) {
        when = std::move(condition);
        return *this;
    }
    Entry& Missing(std::string what) {
        missing = std::move(what);
        return *this;
    }
    Entry& Fatal(int line, std::string what = std::string()) {
        fatalLine = line;
        fatalWhen = std::move(what);
        return *this;
    }
    Entry& Items(unsigned count, int itemBase = 0) {
        entries = count;
        base = itemBase;
        return *this;
    }
    Entry& Note(std::string text) {
        note = std::move(text);
        return *this;
    }
};

// Lookups of each kind, with the default the lookup is given.
Entry Integer(Role role, std::string key, long long def);
Entry Unsigned(Role role, std::string key, unsigned long long def);
Entry Boolean(Role role, std::string key, int def);
// form: kText, kPath, kList, kByteList or kHexSet. Without def, a missing
// key reads null; with it, that text.
Entry Text(Role role, std::string key, Form form);
Entry Text(Role role, std::string key, Form form, std::string def);

// Every entry, file by file in the order the configuration reads them.
const std::vector<Entry>& Reference();

// The entries of one step each, defined beside its lookups.
void AddFileSetKeys(std::vector<Entry>* out);
void AddCustomerSectionKeys(std::vector<Entry>* out);
void AddSystemRecordKeys(std::vector<Entry>* out);
void AddPanelKeys(std::vector<Entry>* out);
void AddGammaKeys(std::vector<Entry>* out);
void AddOverdriveKeys(std::vector<Entry>* out);
void AddDlcKeys(std::vector<Entry>* out);
void AddColorMatrixKeys(std::vector<Entry>* out);
void AddPQSettingsKeys(std::vector<Entry>* out);
void AddTunerModeKeys(std::vector<Entry>* out);
void AddInfraredKeys(std::vector<Entry>* out);
void AddTunerFrontEndKeys(std::vector<Entry>* out);
void AddEdidKeys(std::vector<Entry>* out);
void AddAudioVideoKeys(std::vector<Entry>* out);
void AddCurveKeys(std::vector<Entry>* out);
void AddKeypadKeys(std::vector<Entry>* out);
void AddPcModeKeys(std::vector<Entry>* out);
void AddModuleKeys(std::vector<Entry>* out);
void AddQueryKeys(std::vector<Entry>* out);
void AddUsbUpdateKeys(std::vector<Entry>* out);

// True when key (as a step spelt it) is an instance of the entry's key:
// case does not count, "<n>" matches a decimal number, "<name>" any text
// without a colon.
bool Matches(const Entry& e, const std::string& key);
// Entries of keys of any name ("<section>:<key>", "customer:<key>"): not
// keys of the start-up, and shown for a key only where no other entry is.
bool AnyName(const Entry& e);
// The entry for a key of a file role; null when the reference has none.
const Entry* Find(Role role, const std::string& key);

}  // namespace keyref
