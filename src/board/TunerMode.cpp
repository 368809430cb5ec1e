// Tuner mode table: which broadcast standards each tuner serves, from the
// tuner mode INI or, without one, from what the SDK supports; and the route
// queries built on it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "BraceList.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Mode names of the digital standards, in the order names are matched.
struct DtvName {
    const char* name;
    EN_DTV_TYPE type;
};
const DtvName kDtvNames[] = {
    {"DVBT", E_DTV_TYPE_DVBT},   {"DVBC", E_DTV_TYPE_DVBC},   {"DVBS", E_DTV_TYPE_DVBS},
    {"DVBT2", E_DTV_TYPE_DVBT2}, {"DVBS2", E_DTV_TYPE_DVBS2}, {"DTMB", E_DTV_TYPE_DTMB},
    {"ATSC", E_DTV_TYPE_ATSC},   {"ISDB", E_DTV_TYPE_ISDB},
};

struct DtvMask {
    unsigned char mask;
    EN_DTV_TYPE type;
};
const DtvMask kDtvMasks[] = {
    {DTV_MASK_DVBT, E_DTV_TYPE_DVBT},   {DTV_MASK_DVBC, E_DTV_TYPE_DVBC},
    {DTV_MASK_DVBS, E_DTV_TYPE_DVBS},   {DTV_MASK_ATSC, E_DTV_TYPE_ATSC},
    {DTV_MASK_ISDB, E_DTV_TYPE_ISDB},   {DTV_MASK_DVBT2, E_DTV_TYPE_DVBT2},
    {DTV_MASK_DVBS2, E_DTV_TYPE_DVBS2}, {DTV_MASK_DTMB, E_DTV_TYPE_DTMB},
};

const char kAnalogMode[] = "ATV";

bool Supported(unsigned char mask) {
    return vapi_syscfg_fetch::IsSupportTheDTVSystemType(mask) == 1;
}

// The one tuner of a set without a tuner mode file. The second standard of
// a family is asked only when the first is not supported.
std::vector<std::string> DefaultRow() {
    std::vector<std::string> row{kAnalogMode};
    if (Supported(DTV_MASK_DVBT) || Supported(DTV_MASK_DVBT2)) {
        row.push_back("DVBT");
        row.push_back("DVBT2");
    }
    if (Supported(DTV_MASK_DVBS) || Supported(DTV_MASK_DVBS2)) {
        row.push_back("DVBS");
        row.push_back("DVBS2");
    }
    if (Supported(DTV_MASK_DVBC)) row.push_back("DVBC");
    return row;
}

// Numbers n from 1 to count, ascending, for which the file holds the entry
// key "TunerMode:Tuner<n>" (decimal, no leading zero, as the entry keys are
// built).
std::vector<int> EntryNumbers(const dictionary* d, int count) {
    std::vector<int> numbers;
    const int nkeys = iniparser_getsecnkeys(d, "tunermode");
    if (count <= 0 || nkeys <= 0) return numbers;
    std::vector<const char*> keys(static_cast<size_t>(nkeys));
    if (iniparser_getseckeys(d, "tunermode", keys.data()) == nullptr) return numbers;
    const char kPrefix[] = "tunermode:tuner";  // the library keeps keys in lower case
    const size_t prefixLength = sizeof kPrefix - 1;
    for (const char* key : keys) {
        if (key == nullptr || std::strncmp(key, kPrefix, prefixLength) != 0) continue;
        const char* digits = key + prefixLength;
        if (*digits < '1' || *digits > '9') continue;
        long long n = 0;
        const char* p = digits;
        for (; *p >= '0' && *p <= '9' && n <= count; ++p) n = n * 10 + (*p - '0');
        if (*p == '\0' && n <= count) numbers.push_back(static_cast<int>(n));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

VAPI_BOOL SystemInfo::ReadTunerModeTable() {
    if (m_pTunerModeIni == nullptr) {
        m_TunerModeTable.push_back(DefaultRow());
        return 1;
    }
    const int count = ini::GetInt(m_pTunerModeIni, "TunerMode:TunerNum", 0);
    // A missing entry counts as an empty list (no row), so only the entries
    // the file holds are visited: a count near INT_MAX (a huge number cut by
    // a 32-bit long) would otherwise mean billions of lookups.
    for (int i : EntryNumbers(m_pTunerModeIni, count)) {
        const std::string key = "TunerMode:Tuner" + std::to_string(i);
        const char* text = ini::GetString(m_pTunerModeIni, key.c_str(), nullptr);
        if (text == nullptr) continue;
        // The tokens of ParserStringToArray, copied once, into the row.
        std::vector<std::string> row;
        ini::ForEachListToken(ini::ListBody(text),
                              [&](std::string_view token) { row.emplace_back(token); });
        if (!row.empty()) m_TunerModeTable.push_back(std::move(row));
    }
    return 1;
}

std::vector<std::vector<std::string>> SystemInfo::GetTunerModeTable() const {
    return m_TunerModeTable;
}

EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByString(std::string name) const {
    for (const DtvName& n : kDtvNames)
        if (name == n.name) return n.type;
    systeminfo::FatalError("EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByString(std::string) const",
                           7291);
}

EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByRouteIndex(U8 routeIndex) const {
    const unsigned char mask = vapi_syscfg_fetch::GetRouteTVMode(routeIndex);
    for (const DtvMask& m : kDtvMasks)
        if (mask == m.mask) return m.type;
    systeminfo::FatalError("EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByRouteIndex(U8) const", 7330);
}

// First fit in request order, never revised: a request that another order
// could serve may still be reported as a conflict.
bool SystemInfo::IsDTVRouteConflict(std::vector<EN_DTV_TYPE> wanted) const {
    std::vector<bool> taken(m_TunerModeTable.size(), false);
    for (EN_DTV_TYPE want : wanted) {
        bool served = false;
        for (size_t row = 0; row < m_TunerModeTable.size() && !served; ++row) {
            if (taken[row]) continue;
            for (const std::string& mode : m_TunerModeTable[row]) {
                if (mode == kAnalogMode) continue;
                if (GetDTVRouteEnumByString(mode) == want) {
                    taken[row] = true;
                    served = true;
                    break;
                }
            }
        }
        if (!served) return true;
    }
    return false;
}

void keyref::AddTunerModeKeys(std::vector<Entry>* out) {
    out->push_back(Text(Role::kModel, "Pip:TunerTableName", Form::kPath)
                       .Names(Role::kTunerMode)
                       .Sdk("GetTunerModeTable", "the tuner mode table")
                       .Missing("no table: one default row"));
    out->push_back(Integer(Role::kTunerMode, "TunerMode:TunerNum", 0)
                       .Sdk("GetTunerModeTable", "the number of rows looked for")
                       .When("the tuner mode table loads"));
    out->push_back(Text(Role::kTunerMode, "TunerMode:Tuner<n>", Form::kList)
                       .Sdk("GetTunerModeTable", "row n: its items as texts")
                       .When("the tuner mode table loads and n is 1 to TunerNum")
                       .Missing("no row")
                       .Note("an empty list gives no row"));
}
