// The panel step: timing and interface of the connected panel, its
// backlight PWM, the customer PQ files and the FBL threshold.
#include <cstddef>
#include <cstring>
#include <string>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// This signature and the two numbers below are what FatalError is given when a dictionary is null:
// 1702 for the board's, 1708 for the panel's. The numbers are fixed constants, so moving code in
// this source does not change them.
const char kSetPanelInfo[] = "VAPI_BOOL SystemInfo::SetPanelInfo()";
constexpr int kLineNoBoardIni = 1702;
constexpr int kLineNoPanelIni = 1708;

// Picks the reader in FillFields (GetBool or GetInt) and the matching entry kind in AddPanelKeys
// (Boolean or Integer), so that one table column steers both.
enum class Lookup { kBool, kInt };

// One member of a record filled from "<section>:<member name>".
struct Field {
    // The member's spelling, turned into text by PANEL_FIELD, is also the INI key, odd spellings
    // included. Renaming the member would therefore look for another key.
    const char* name;
    // Counted in bytes from the start of the record; FillFields adds it to a char pointer.
    size_t offset;
    size_t width;  // bytes; the value is stored truncated to it
    // Needed by the key reference alone: storing keeps the low bytes, which are the same for
    // signed and unsigned members.
    bool isSigned;
    Lookup lookup;
    // Used when the key is missing, and cut to the width like a value that was read: -1 in a
    // one-byte member is stored as 255.
    int def;
};

// clang-format off
#define PANEL_FIELD(member, lookup, def)                                               \
    Field{#member, offsetof(VAPI_PanelType, member), sizeof(VAPI_PanelType::member), \
          keyref::Entry::IsSigned<decltype(VAPI_PanelType::member)>(), Lookup::lookup, def}
// clang-format on

// In record order. Booleans named m_b... default to true, ...Flag to false.
const Field kPanelFields[] = {
    PANEL_FIELD(m_bPanelDither, kBool, 1),
    PANEL_FIELD(m_ePanelLinkType, kInt, 1),
    PANEL_FIELD(m_bPanelDualPort, kBool, 1),
    PANEL_FIELD(m_bPanelSwapPort, kBool, 1),
    PANEL_FIELD(m_bPanelSwapOdd_ML, kBool, 1),
    PANEL_FIELD(m_bPanelSwapEven_ML, kBool, 1),
    PANEL_FIELD(m_bPanelSwapOdd_RB, kBool, 1),
    PANEL_FIELD(m_bPanelSwapEven_RB, kBool, 1),
    PANEL_FIELD(m_bPanelSwapLVDS_POL, kBool, 1),
    PANEL_FIELD(m_bPanelSwapLVDS_CH, kBool, 1),
    PANEL_FIELD(m_bPanelPDP10BIT, kBool, 1),
    PANEL_FIELD(m_bPanelLVDS_TI_MODE, kBool, 1),
    PANEL_FIELD(m_ucPanelDCLKDelay, kInt, 0),
    PANEL_FIELD(m_bPanelInvDCLK, kBool, 1),
    PANEL_FIELD(m_bPanelInvDE, kBool, 1),
    PANEL_FIELD(m_bPanelInvHSync, kBool, 1),
    PANEL_FIELD(m_bPanelInvVSync, kBool, 1),
    PANEL_FIELD(m_ucPanelDCKLCurrent, kInt, 0),
    PANEL_FIELD(m_ucPanelDECurrent, kInt, 0),
    PANEL_FIELD(m_ucPanelODDDataCurrent, kInt, 0),
    PANEL_FIELD(m_ucPanelEvenDataCurrent, kInt, 0),
    PANEL_FIELD(m_wPanelOnTiming1, kInt, 0),
    PANEL_FIELD(m_wPanelOnTiming2, kInt, 0),
    PANEL_FIELD(m_wPanelOffTiming1, kInt, 0),
    PANEL_FIELD(m_wPanelOffTiming2, kInt, 0),
    PANEL_FIELD(m_ucPanelHSyncWidth, kInt, 0),
    PANEL_FIELD(m_ucPanelHSyncBackPorch, kInt, 0),
    PANEL_FIELD(m_ucPanelVSyncWidth, kInt, 0),
    PANEL_FIELD(m_ucPanelVBackPorch, kInt, 0),
    PANEL_FIELD(m_wPanelHStart, kInt, 0),
    PANEL_FIELD(m_wPanelVStart, kInt, 0),
    PANEL_FIELD(m_wPanelWidth, kInt, 0),
    PANEL_FIELD(m_wPanelHeight, kInt, 0),
    PANEL_FIELD(m_wPanelMaxHTotal, kInt, 0),
    PANEL_FIELD(m_wPanelHTotal, kInt, 0),
    PANEL_FIELD(m_wPanelMinHTotal, kInt, 0),
    PANEL_FIELD(m_wPanelMaxVTotal, kInt, 0),
    PANEL_FIELD(m_wPanelVTotal, kInt, 0),
    PANEL_FIELD(m_wPanelMinVTotal, kInt, 0),
    PANEL_FIELD(m_dwPanelMaxDCLK, kInt, 0),
    PANEL_FIELD(m_dwPanelDCLK, kInt, 0),
    PANEL_FIELD(m_dwPanelMinDCLK, kInt, 0),
    PANEL_FIELD(m_wSpreadSpectrumStep, kInt, 0),
    PANEL_FIELD(m_wSpreadSpectrumSpan, kInt, 0),
    PANEL_FIELD(m_ucDimmingCtl, kInt, 0),
    PANEL_FIELD(m_ucMaxPWMVal, kInt, 0),
    PANEL_FIELD(m_ucMinPWMVal, kInt, 0),
    PANEL_FIELD(m_bPanelDeinterMode, kBool, 1),
    PANEL_FIELD(m_ucPanelAspectRatio, kInt, 0),
    PANEL_FIELD(m_u16LVDSTxSwapValue, kInt, 0),
    PANEL_FIELD(m_ucTiBitMode, kInt, -1),
    PANEL_FIELD(m_ucOutputFormatBitMode, kInt, 0),
    PANEL_FIELD(m_bPanelSwapOdd_RG, kBool, 1),
    PANEL_FIELD(m_bPanelSwapEven_RG, kBool, 1),
    PANEL_FIELD(m_bPanelSwapOdd_GB, kBool, 1),
    PANEL_FIELD(m_bPanelSwapEven_GB, kBool, 1),
    PANEL_FIELD(m_bPanelDoubleClk, kBool, 1),
    PANEL_FIELD(m_dwPanelMaxSET, kInt, 0),
    PANEL_FIELD(m_dwPanelMinSET, kInt, 0),
    PANEL_FIELD(m_ucOutTimingMode, kInt, 0),
    PANEL_FIELD(bPanel3DFreerunFlag, kBool, 0),
    PANEL_FIELD(bPanel2DFreerunFlag, kBool, 0),
    PANEL_FIELD(bPanelReverseFlag, kBool, 0),
    PANEL_FIELD(bSGPanelFlag, kBool, 0),
    PANEL_FIELD(bXCOutput120hzSGPanelFlag, kBool, 0),
};
#undef PANEL_FIELD

// Stores the low bytes of value at p (packed members may be unaligned).
void StoreTruncated(void* p, size_t width, long long value) {
    // The unsigned casts wrap modulo the width instead of clamping: for one byte, 300 is stored as
    // 44 and -1 as 255.
    switch (width) {
        case 1: {
            U8 v = static_cast<U8>(value);
            std::memcpy(p, &v, 1);
            break;
        }
        case 2: {
            U16 v = static_cast<U16>(value);
            std::memcpy(p, &v, 2);
            break;
        }
        // Any width other than 1 or 2 writes four bytes, so the table may only hold members of 1,
        // 2 or 4 bytes.
        default: {
            U32 v = static_cast<U32>(value);
            std::memcpy(p, &v, 4);
            break;
        }
    }
}

// Looks up each table entry in turn and writes it at its offset. The record arrives as void*, so
// nothing checks that it is the type the offsets were taken from. Members outside the table are
// left as they are, which is why the caller clears the record first.
void FillFields(const dictionary* d, const char* section, const Field* fields, size_t count,
                void* record) {
    // One buffer for every key: its "<section>:" stays, each name replaces the last.
    std::string key = std::string(section) + ":";
    // For "panel" the prefix "panel:" has 6 characters; cutting the key back to 6 drops the
    // previous name before the next is added.
    const size_t start = key.size();
    for (size_t i = 0; i < count; ++i) {
        const Field& f = fields[i];
        key.resize(start);
        key += f.name;
        int v = f.lookup == Lookup::kBool ? ini::GetBool(d, key.c_str(), f.def)
                                          : ini::GetInt(d, key.c_str(), f.def);
        // GetBool and GetInt are not told which member they read for, so the width is reported
        // here, directly after the lookup it belongs to.
        ini::NoteWidth(f.width);
        StoreTruncated(static_cast<char*>(record) + f.offset, f.width, v);
    }
}

}  // namespace

// Needs the board and panel dictionaries that LoadIniFile fills. It passes the link type, the two
// panel records, the PQ paths and the FBL threshold to the SDK in that order. A missing key takes
// its default and is no error; the one value returned is 1.
VAPI_BOOL SystemInfo::SetPanelInfo() {
    if (m_pBoardIni == nullptr) systeminfo::FatalError(kSetPanelInfo, kLineNoBoardIni);
    const U16 lvdsConnectType =
        ini::GetIntAs<U16>(m_pBoardIni, "PanelRelativeSetting:m_u16BOARD_LVDS_CONNECT_TYPE", 0);

    // Checked after the board's dictionary, so with both null it is the board's number, 1702, that
    // is reported first.
    if (m_pPanelIni == nullptr) systeminfo::FatalError(kSetPanelInfo, kLineNoPanelIni);
    // This value has its own SDK call and is not in kPanelFields, so AddPanelKeys lists it by
    // hand; the default of 10 must be kept the same in both places.
    vapi_syscfg_fetch::SetPanelLinkExtType(
        ini::GetIntAs<U16>(m_pPanelIni, "panel:m_ePanelLinkExtType", 10));

    // Both records are cleared first: the SDK copies every byte, the
    // backlight record's padding too.
    VAPI_PanelType panel;
    // Clearing also gives zero to every member that kPanelFields does not list.
    std::memset(&panel, 0, sizeof panel);
    // Set directly because the table stores numbers of at most four bytes, not pointers. Without
    // the key the name is null.
    panel.m_pPanelName = ini::GetString(m_pPanelIni, "panel:m_pPanelName", nullptr);
    FillFields(m_pPanelIni, "panel", kPanelFields, sizeof kPanelFields / sizeof kPanelFields[0],
               &panel);

    PanelBacklightPWMInfo backlight;
    std::memset(&backlight, 0, sizeof backlight);
    // Read as int and then cast, so a negative text wraps: -1 becomes 4294967295.
    backlight.u32PeriodPWM = static_cast<U32>(ini::GetInt(m_pPanelIni, "panel:u32PeriodPWM", 0));
    backlight.u32DutyPWM = static_cast<U32>(ini::GetInt(m_pPanelIni, "panel:u32DutyPWM", 0));
    backlight.u16DivPWM = ini::GetIntAs<U16>(m_pPanelIni, "panel:u16DivPWM", 0);
    backlight.u16MaxPWMvalue = ini::GetIntAs<U16>(m_pPanelIni, "panel:u16MaxPWMvalue", 0);
    backlight.u16MinPWMvalue = ini::GetIntAs<U16>(m_pPanelIni, "panel:u16MinPWMvalue", 0);
    // The port comes from the board's dictionary while the other backlight values come from the
    // panel's, so changing the panel file leaves it alone.
    backlight.m_u8BOARD_PWM_PORT =
        ini::GetIntAs<U8>(m_pBoardIni, "PanelRelativeSetting:m_u8BOARD_PWM_PORT", 0);
    // Without its key this flag is 1, but the next one is 0. AddPanelKeys repeats both defaults,
    // so change them together.
    backlight.bPolPWM = static_cast<VAPI_BOOL>(ini::GetBool(m_pPanelIni, "panel:bPolPWM", 1));
    backlight.bBakclightFreq2Vfreq =
        static_cast<VAPI_BOOL>(ini::GetBool(m_pPanelIni, "panel:bBakclightFreq2Vfreq", 0));

    // Both records must be complete by now. They are locals that end with this method, so the call
    // depends on the SDK copying them and not keeping their addresses.
    vapi_syscfg_fetch::SetPanelInfoCfg(&panel, 1, lvdsConnectType, &backlight);

    // The texts stay the dictionary's; the SDK copies what it keeps.
    char* mainPath =
        const_cast<char*>(ini::GetString(m_pPanelIni, "CUSTOMER_PQ:Main_pq_path", nullptr));
    // The cast only fits the text to the SDK's char* parameter; nothing here writes through it.
    char* subPath =
        const_cast<char*>(ini::GetString(m_pPanelIni, "CUSTOMER_PQ:Sub_pq_path", nullptr));
    // Both windows are set even when the keys are missing; the path passed is then null, not an
    // empty text.
    vapi_syscfg_fetch::SetCustomerPQCfg(mainPath, VAPI_PQ_MAIN_WINDOW);
    vapi_syscfg_fetch::SetCustomerPQCfg(subPath, VAPI_PQ_SUB_WINDOW);

    // Taken from the board's dictionary, with 148500000 when the key is missing.
    vapi_syscfg_fetch::SetFBLModeThreshold(
        ini::GetUnsigned(m_pBoardIni, "FBL_SETTINGS:FBL_THRESHOLD", 148500000u));
    return 1;
}

// Describes keys that SetPanelInfo looks up, appending to out without clearing it. Entries for the
// record's table come from kPanelFields itself; the others repeat key, default and type by hand
// and must follow any change made above.
void keyref::AddPanelKeys(std::vector<Entry>* out) {
    const char kPanelCall[] = "vapi_syscfg_fetch::SetPanelInfoCfg";
    out->push_back(Integer(Role::kBoard, "PanelRelativeSetting:m_u16BOARD_LVDS_CONNECT_TYPE", 0)
                       .Into<U16>()
                       .Sdk(kPanelCall, "the LVDS connect type (third argument)"));
    out->push_back(Integer(Role::kPanel, "panel:m_ePanelLinkExtType", 10)
                       .Into<U16>()
                       .Sdk("vapi_syscfg_fetch::SetPanelLinkExtType", "the extended link type"));
    // Walks the same table as FillFields, so a line added there is both loaded and described.
    for (const Field& f : kPanelFields) {
        const std::string key = std::string("panel:") + f.name;
        Entry e = f.lookup == Lookup::kBool ? Boolean(Role::kPanel, key, f.def)
                                            : Integer(Role::kPanel, key, f.def);
        // A table row knows its member's type only as numbers, so width and sign are passed as
        // values, where the other entries give the type to Into.
        out->push_back(e.Width(static_cast<unsigned>(f.width), f.isSigned)
                           .Sdk(kPanelCall, std::string("VAPI_PanelType.") + f.name));
    }
// Takes the type from the member itself and the SDK text from its name, giving for example
// "PanelBacklightPWMInfo.u16DivPWM". Key and member are separate arguments because the PWM port's
// key is in another section.
#define BACKLIGHT(lookup, role, key, def, member)                       \
    out->push_back(lookup(Role::role, key, def)                         \
                       .Into<decltype(PanelBacklightPWMInfo::member)>() \
                       .Sdk(kPanelCall, "PanelBacklightPWMInfo." #member))
    BACKLIGHT(Integer, kPanel, "panel:u32PeriodPWM", 0, u32PeriodPWM);
    BACKLIGHT(Integer, kPanel, "panel:u32DutyPWM", 0, u32DutyPWM);
    BACKLIGHT(Integer, kPanel, "panel:u16DivPWM", 0, u16DivPWM);
    BACKLIGHT(Integer, kPanel, "panel:u16MaxPWMvalue", 0, u16MaxPWMvalue);
    BACKLIGHT(Integer, kPanel, "panel:u16MinPWMvalue", 0, u16MinPWMvalue);
    // The role must be kBoard, as SetPanelInfo reads this key from m_pBoardIni.
    BACKLIGHT(Integer, kBoard, "PanelRelativeSetting:m_u8BOARD_PWM_PORT", 0, m_u8BOARD_PWM_PORT);
    BACKLIGHT(Boolean, kPanel, "panel:bPolPWM", 1, bPolPWM);
    BACKLIGHT(Boolean, kPanel, "panel:bBakclightFreq2Vfreq", 0, bBakclightFreq2Vfreq);
#undef BACKLIGHT
    // A text entry takes no default here, so Missing states what happens without the key.
    out->push_back(Text(Role::kPanel, "CUSTOMER_PQ:Main_pq_path", Form::kPath)
                       .Sdk("vapi_syscfg_fetch::SetCustomerPQCfg", "the main window's PQ file")
                       .Missing("null: the SDK gets no path"));
    out->push_back(Text(Role::kPanel, "CUSTOMER_PQ:Sub_pq_path", Form::kPath)
                       .Sdk("vapi_syscfg_fetch::SetCustomerPQCfg", "the sub window's PQ file")
                       .Missing("null: the SDK gets no path"));
    out->push_back(Unsigned(Role::kBoard, "FBL_SETTINGS:FBL_THRESHOLD", 148500000u)
                       .Sdk("vapi_syscfg_fetch::SetFBLModeThreshold", "the FBL threshold"));
}
