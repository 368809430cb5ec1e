// PC (VGA) mode timing table from the PC mode INI, and the signal detection
// counts of the PC, HDMI and component inputs.
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Loads the PC timing table and the signal detection counts and passes both to the SDK.
// SetPcModeTimingTable reads the mode count, allocates that many records and fills each one: the
// resolution on its own, because it is checked, and the other members through kModeKeys and
// StoreTruncated. SetModeDectectCount is independent of it and reads six counts from the model INI
// into three records. AddPcModeKeys describes the keys of both, taking the timing members from
// kModeKeys but repeating the detection keys and their defaults by hand.
constexpr char kPcModeSignature[] = "VAPI_BOOL SystemInfo::SetPcModeTimingTable()";
constexpr int kTooManyModesLine = 5652;
constexpr int kModeAllocLine = 5658;
constexpr int kResolutionLine = 5672;
// The limit itself is allowed: 128 modes pass and 129 are fatal.
constexpr unsigned kMaxModes = 128;

// Members after `resolution`, read in this order from section "<mode index>".
// Absent keys read -1, so the member holds all ones.
struct ModeKey {
    const char* name;
    // Offset and width let one loop fill members of different sizes without a separate assignment
    // for each.
    size_t offset;
    size_t width;
};
// The INI key is the member's own name turned into a string, so MODE_KEY(HFreq) reads "<i>:HFreq".
// Renaming a member would therefore change the key looked up.
#define MODE_KEY(m) \
    { #m, offsetof(PcModeTimingTable_t, m), sizeof(PcModeTimingTable_t::m) }
constexpr ModeKey kModeKeys[] = {
    MODE_KEY(HFreq),         MODE_KEY(VFreq),     MODE_KEY(HStart),
    MODE_KEY(VStart),        MODE_KEY(HTotal),    MODE_KEY(VTotal),
    MODE_KEY(VTotalTorance), MODE_KEY(ADC_phase), MODE_KEY(u8StatusFlag),
};
#undef MODE_KEY

// Stores the low 16 bits in a two-byte member and the low 8 bits in any other, so each member in
// kModeKeys has to be one or two bytes wide. In a one-byte member 300 becomes 44. Copying with
// memcpy avoids writing through a pointer of the wrong type.
void StoreTruncated(PcModeTimingTable_t* mode, const ModeKey& k, int value) {
    char* dst = reinterpret_cast<char*>(mode) + k.offset;
    if (k.width == sizeof(U16)) {
        const U16 v = static_cast<U16>(value);
        std::memcpy(dst, &v, sizeof v);
    } else {
        const U8 v = static_cast<U8>(value);
        std::memcpy(dst, &v, sizeof v);
    }
}

// One row of the detection table: where the count comes from, its default, and the record and
// member that receive it.
struct DetectKey {
    const char* key;
    int def;
    stSignalDetectCount* record;
    U8 stSignalDetectCount::*member;
};

}  // namespace

VAPI_BOOL SystemInfo::SetPcModeTimingTable() {
    // An absent count reads 255 and is refused like any count above the limit.
    const unsigned count = ini::GetIntAs<U8>(m_pPcModeIni, "TotalModeCount:Count", -1);
    if (count > kMaxModes) {
        std::puts("ERROR: too many pc mode table error.");
        systeminfo::FatalError(kPcModeSignature, kTooManyModesLine);
    }
    // Owned here so that a fatal end that leaves by an exception (a host's
    // handler) frees it too; the SDK copies the table during the call.
    std::unique_ptr<PcModeTimingTable_t[]> table(new (std::nothrow)
                                                     PcModeTimingTable_t[count > 0 ? count : 1]);
    // The nothrow form of new returns null instead of throwing, which lets an allocation failure
    // end through FatalError with its own number. With a count of 0 one record is still allocated,
    // but none is cleared, read or reported to the SDK.
    if (table == nullptr) systeminfo::FatalError(kPcModeSignature, kModeAllocLine);
    PcModeTimingTable_t* const modes = table.get();
    std::memset(static_cast<void*>(modes), 0, sizeof(PcModeTimingTable_t) * count);

    // Eleven lookups per mode in a file of eleven entries per mode.
    const ini::ScopedIndex index(m_pPcModeIni);
    // The prefix is written once per mode and only the part after the colon is replaced:
    // "17:resolution" is followed by "17:HFreq". With i at most 127 the prefix takes four
    // characters at most.
    char key[64];
    for (unsigned i = 0; i < count; ++i) {
        // "<i>:" then each member's name.
        char* name = std::to_chars(key, key + 16, i).ptr;
        *name++ = ':';
        std::strcpy(name, "resolution");
        // As unsigned, the -1 of an absent key becomes the largest value, so the one comparison
        // below refuses absent, negative and too large numbers alike.
        const unsigned resolution = static_cast<unsigned>(ini::GetInt(m_pPcModeIni, key, -1));
        if (resolution >= E_PCMODE_RESOLUTION_NUM) {
            std::puts("ERROR: ini resolution error.");
            systeminfo::FatalError(kPcModeSignature, kResolutionLine);
        }
        modes[i].resolution = static_cast<EN_PCMODE_RESOLUTION>(resolution);
        for (const ModeKey& k : kModeKeys) {
            std::strcpy(name, k.name);
            const int value = ini::GetInt(m_pPcModeIni, key, -1);
            ini::NoteWidth(k.width);
            StoreTruncated(&modes[i], k, value);
        }
    }

    // The cast loses nothing, as count was held to 128 above.
    vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock(modes, static_cast<unsigned char>(count));
    return 1;
}

// Each input has its own pair of defaults, used when a key is absent: 5 and 10 for PC and
// component, 10 and 12 for HDMI.
VAPI_BOOL SystemInfo::SetModeDectectCount() {
    stSignalDetectCount pc;
    stSignalDetectCount hdmi;
    stSignalDetectCount comp;
    // The rows point at the three local records, so the table has to be local too. Every record
    // gets both of its counts before the SDK calls.
    const DetectKey keys[] = {
        {"ModeDetect:PcStableCount", 5, &pc, &stSignalDetectCount::u8StableCount},
        {"ModeDetect:PcUnstableCount", 10, &pc, &stSignalDetectCount::u8UnstableCount},
        {"ModeDetect:HDMIStableCount", 10, &hdmi, &stSignalDetectCount::u8StableCount},
        {"ModeDetect:HDMIUnstableCount", 12, &hdmi, &stSignalDetectCount::u8UnstableCount},
        {"ModeDetect:CompStableCount", 5, &comp, &stSignalDetectCount::u8StableCount},
        {"ModeDetect:CompUnstableCount", 10, &comp, &stSignalDetectCount::u8UnstableCount},
    };
    for (const DetectKey& k : keys)
        k.record->*k.member = ini::GetIntAs<U8>(m_pModelIni, k.key, k.def);

    vapi_syscfg_fetch::SetPcDetectModeCount(&pc);
    vapi_syscfg_fetch::SetHDMIDetectModeCount(&hdmi);
    vapi_syscfg_fetch::SetCompDetectModeCount(&comp);
    return 1;
}

void keyref::AddPcModeKeys(std::vector<Entry>* out) {
    const char kCall[] = "vapi_syscfg_fetch::SetPcModeTimingTableCfgBlock";
    // The 255 in the text is the -1 default cut to U8, which is why a missing count is refused by
    // the same check as one above 128.
    out->push_back(Integer(Role::kPcMode, "TotalModeCount:Count", -1)
                       .Into<U8>()
                       .Sdk(kCall, "the number of modes")
                       .Fatal(kTooManyModesLine, "missing (255), or above 128"));
    out->push_back(Integer(Role::kPcMode, "<n>:resolution", -1)
                       .Sdk(kCall, "PcModeTimingTable_t.resolution")
                       .When("n is 0 to Count - 1")
                       .Fatal(kResolutionLine, "missing, or not a resolution of the SDK's list"));
    for (const ModeKey& k : kModeKeys)
        out->push_back(Integer(Role::kPcMode, std::string("<n>:") + k.name, -1)
                           .Width(static_cast<unsigned>(k.width), false)
                           .Sdk(kCall, std::string("PcModeTimingTable_t.") + k.name)
                           .When("n is 0 to Count - 1"));
    // The defaults are strings that std::atoi converts below; they have to match the numbers in
    // SetModeDectectCount.
    const char* const kDetect[][3] = {
        {"PcStableCount", "5", "vapi_syscfg_fetch::SetPcDetectModeCount"},
        {"PcUnstableCount", "10", "vapi_syscfg_fetch::SetPcDetectModeCount"},
        {"HDMIStableCount", "10", "vapi_syscfg_fetch::SetHDMIDetectModeCount"},
        {"HDMIUnstableCount", "12", "vapi_syscfg_fetch::SetHDMIDetectModeCount"},
        {"CompStableCount", "5", "vapi_syscfg_fetch::SetCompDetectModeCount"},
        {"CompUnstableCount", "10", "vapi_syscfg_fetch::SetCompDetectModeCount"},
    };
    for (const auto& d : kDetect) {
        // The member is chosen from the name: "PcUnstableCount" contains "Unstable" and maps to
        // u8UnstableCount, and a name without it maps to u8StableCount.
        const bool stable = std::strstr(d[0], "Unstable") == nullptr;
        out->push_back(Integer(Role::kModel, std::string("ModeDetect:") + d[0], std::atoi(d[1]))
                           .Into<U8>()
                           .Sdk(d[2], stable ? "stSignalDetectCount.u8StableCount"
                                             : "stSignalDetectCount.u8UnstableCount"));
    }
}
