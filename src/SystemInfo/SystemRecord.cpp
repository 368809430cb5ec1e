// The system record SysIniBlock and the record version check.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Passed to FatalError by PreLoadSystemIni and CopyText together with a number that differs for
// each check, so the number tells which one failed.
const char kPreLoadSig[] = "VAPI_BOOL SystemInfo::PreLoadSystemIni()";

// Selects ini::GetInt or ini::GetBool in Fill, and keyref::Integer or keyref::Boolean in Describe.
enum class Lookup { kInt, kBool };
enum class Store {
    kU8,    // low 8 bits
    kFlag,  // 1 when the value is not 0
    kS32,   // the value
};

// One key of the model INI and the SysIniBlock member it fills.
struct Field {
    const char* key;
    Lookup lookup;
    // Used as the lookup's default and then stored by the same rule as a value from the file, so
    // the byte or flag that results can differ from the number written here.
    int def;
    Store store;
    size_t offset;
    // Compared as text with Reader::member to find who uses the value, so the spelling must be the
    // same in both tables.
    const char* member;  // "SysIniBlock.<name>"
};

// Expands to the last two initialisers of a Field, which keeps offset and name in step:
// SYSINI(AVSyncDelay) gives offsetof(SysIniBlock_t, AVSyncDelay) and "SysIniBlock.AVSyncDelay".
#define SYSINI(member) offsetof(SysIniBlock_t, member), "SysIniBlock." #member

// Read before the overdrive flag is passed to the SDK.
const Field kBinFlags[] = {
    {"GAMMA_BIN:bGammaBinFlags", Lookup::kInt, -1, Store::kFlag, SYSINI(bGammaBinFlags)},
    {"panel:gammaTableNo", Lookup::kInt, -1, Store::kS32, SYSINI(gammaTableNo)},
    {"OD_BIN:bOdBinFlags", Lookup::kInt, -1, Store::kFlag, SYSINI(bOdBinFlags)},
};

// The default -1 turns into 255 under kU8 and into 1 under kFlag. A model INI without
// Tuner:TunerSelectNo therefore leaves 255 in the record, and one without TCON_BIN:bTconBinFlags
// leaves that flag set.
const Field kSystemFields[] = {
    {"TCON_BIN:bTconBinFlags", Lookup::kInt, -1, Store::kFlag, SYSINI(bTconBinFlags)},
    {"Tuner:TunerSelectNo", Lookup::kInt, -1, Store::kU8, SYSINI(TunerSelectNo)},
    {"Tuner:TunerSawType", Lookup::kInt, -1, Store::kU8, SYSINI(TunerSawType)},
    {"AudioAmp:AudioAmpSelect", Lookup::kInt, -1, Store::kU8, SYSINI(AudioAmpSelect)},
    {"Pelta:PeltaEnable", Lookup::kBool, 0, Store::kU8, SYSINI(PeltaEnable)},
    {"Pelta:PeltaSelect", Lookup::kInt, -1, Store::kU8, SYSINI(PeltaSelect)},
    {"MEMCPanel:MEMCPanelEnable", Lookup::kBool, 0, Store::kU8, SYSINI(MEMCPanelEnable)},
    {"MEMCPanel:MEMCPanelSelect", Lookup::kInt, -1, Store::kU8, SYSINI(MEMCPanelSelect)},
    {"panel:bPQUseDefaultValue", Lookup::kInt, -1, Store::kU8, SYSINI(bPQUseDefaultValue)},
    {"MISC:bDotByDotAble", Lookup::kBool, 0, Store::kFlag, SYSINI(bDotByDotAble)},
    {"MISC:AVSyncDelay", Lookup::kInt, 0, Store::kS32, SYSINI(AVSyncDelay)},
    {"MISC_MIRROR_CFG:MIRROR_VIDEO", Lookup::kBool, 0, Store::kFlag, SYSINI(MIRROR_VIDEO)},
    {"MISC_MIRROR_CFG:MIRROR_VIDEO_TYPE", Lookup::kInt, 0, Store::kU8, SYSINI(MIRROR_VIDEO_TYPE)},
    {"3DOverScan:b3DOverScanEnable", Lookup::kBool, 0, Store::kFlag, SYSINI(b3DOverScanEnable)},
    {"hbbtv:hbbtvDelayInitFlag", Lookup::kBool, 1, Store::kFlag, SYSINI(hbbtvDelayInitFlag)},
};

const Field kScreenColours[] = {
    {"panel:bUseCustomerScreenMuteColor", Lookup::kBool, 0, Store::kFlag,
     SYSINI(bUseCustomerScreenMuteColor)},
    {"panel:u8NoSignalColor", Lookup::kInt, 0, Store::kU8, SYSINI(u8NoSignalColor)},
    {"panel:u8FrameColorRU", Lookup::kInt, 0, Store::kU8, SYSINI(u8FrameColorRU)},
    {"panel:u8FrameColorGY", Lookup::kInt, 0, Store::kU8, SYSINI(u8FrameColorGY)},
    {"panel:u8FrameColorBV", Lookup::kInt, 0, Store::kU8, SYSINI(u8FrameColorBV)},
};

#undef SYSINI

// The array size is deduced, so a row added to a table is picked up here and in Describe without a
// count to maintain. Each row's store must suit the size of its member: kU8 and kFlag write one
// byte, kS32 writes four.
template <size_t N>
void Fill(const dictionary* d, const Field (&fields)[N]) {
    // Members of the packed record may be unaligned: written byte-wise.
    unsigned char* record = reinterpret_cast<unsigned char*>(&SysIniBlock);
    for (const Field& f : fields) {
        int v =
            f.lookup == Lookup::kInt ? ini::GetInt(d, f.key, f.def) : ini::GetBool(d, f.key, f.def);
        if (f.store == Store::kU8) ini::NoteWidth(1);
        if (f.store == Store::kS32) {
            S32 s = v;
            std::memcpy(record + f.offset, &s, sizeof s);
        } else {
            // The flag test looks at the whole int before anything is cut. A value of 256 stores 1
            // as a flag but 0 as a byte.
            record[f.offset] = f.store == Store::kFlag ? (v != 0) : static_cast<U8>(v);
        }
    }
}

// A heap copy of the value of key to replace the text held (which stays
// when the key is missing); fatal at line when the copy cannot be made.
char* CopyText(const dictionary* d, const char* key, char* held, int line) {
    const char* v = ini::GetString(d, key, nullptr);
    if (v == nullptr) return held;
    size_t len = std::strlen(v);
    // One byte more than the text, zeroed by calloc, so copying len bytes below already leaves a
    // terminated string. The result must come from the malloc family because SetSystemInfo
    // releases it with std::free.
    char* copy = static_cast<char*>(std::calloc(len + 1, 1));
    if (copy == nullptr) systeminfo::FatalError(kPreLoadSig, line);
    std::memcpy(copy, v, len);
    std::free(held);  // a copy from an earlier run not yet released
    return copy;
}

}  // namespace

// Fills SysIniBlock for the steps that follow in SetSystemInfo. LoadIniFile must have run before
// it, since the system, model and panel dictionaries are all required and a missing one is fatal.
// Most members come from the field tables through Fill; texts and values that need their own
// checks are handled one by one.
VAPI_BOOL SystemInfo::PreLoadSystemIni() {
    if (m_pSysIni == nullptr) systeminfo::FatalError(kPreLoadSig, 1265);
    // Tested before the dictionary itself, so a model that was never named is reported as 1271 and
    // not as the 1299 of a model file that is not loaded.
    if (m_pModelIniName == nullptr) {
        std::puts("ERROR: The model name is empty.");
        systeminfo::FatalError(kPreLoadSig, 1271);
    }

    // The EEPROM type is a board matter kept in sys.ini.
    int eepromType = ini::GetInt(m_pSysIni, "eeprom:TypeID", -1);
    // The test for -1 is made before the cut to a byte, so a type of 255 in the file is still
    // passed on; 258 would arrive as 2.
    if (eepromType != -1) vapi_syscfg_fetch::Set_Eeprom_Type(static_cast<U8>(eepromType));

    if (m_pModelIni == nullptr) systeminfo::FatalError(kPreLoadSig, 1299);
    SysIniBlock.gModelName = nullptr;

    // The old pointer goes in and the result is assigned back, because CopyText either returns
    // that same pointer or frees it and returns a new one.
    SysIniBlock.m_pPanelName =
        CopyText(m_pModelIni, "panel:m_pPanelName", SysIniBlock.m_pPanelName, 1314);
    SysIniBlock.pHDCPFileName =
        CopyText(m_pModelIni, "StorageHDCP:pHDCPFileName", SysIniBlock.pHDCPFileName, 1328);

    Fill(m_pModelIni, kBinFlags);
    SetOverDriverBinFlag();
    Fill(m_pModelIni, kSystemFields);
    // Kept in the object and not in SysIniBlock, so it cannot be a row of the tables.
    // GetSwingLevel returns it.
    m_u16SwingLevel = ini::GetIntAs<U16>(m_pModelIni, "PANEL_SWING_LEVEL:SWING_LEVEL", 250);
    Fill(m_pModelIni, kScreenColours);

    const char* pqPath = ini::GetString(m_pModelIni, "panel:PQBinPathName", nullptr);
    if (pqPath == nullptr) systeminfo::FatalError(kPreLoadSig, 1445);
    // The comparison uses >= so that room for the closing NUL remains: in the 64-byte buffer a
    // path of 63 characters is the longest accepted. The strcpy below relies on this check.
    if (std::strlen(pqPath) >= sizeof SysIniBlock.PQBinPathName)
        systeminfo::FatalError(kPreLoadSig, 1449);
    // Clearing the whole buffer keeps the tail of a longer path from an earlier run from staying
    // behind the new one.
    std::memset(SysIniBlock.PQBinPathName, 0, sizeof SysIniBlock.PQBinPathName);
    std::strcpy(SysIniBlock.PQBinPathName, pqPath);

    if (m_pPanelIni == nullptr) systeminfo::FatalError(kPreLoadSig, 1454);
    // PanelName comes from the panel INI, while SysIniBlock.m_pPanelName above is read under the
    // same key from the model INI. The buffer is zeroed and at most its size less one is copied,
    // so a long name is cut but still terminated, and a missing one leaves it empty.
    std::memset(SysIniBlock.PanelName, 0, sizeof SysIniBlock.PanelName);
    if (const char* name = ini::GetString(m_pPanelIni, "panel:m_pPanelName", nullptr))
        std::strncpy(SysIniBlock.PanelName, name, sizeof SysIniBlock.PanelName - 1);

    std::memset(SysIniBlock.BoardName, 0, sizeof SysIniBlock.BoardName);
    // Board name and software version are fixed texts, not read from the board INI. A replacement
    // must fit its buffer, as strcpy does not check.
    std::strcpy(SysIniBlock.BoardName, "BD_QEL_KR_VT7714_305");
    std::memset(SysIniBlock.SoftWareVer, 0, sizeof SysIniBlock.SoftWareVer);
    std::strcpy(SysIniBlock.SoftWareVer, "0001");
    return 1;
}

// Picks the dictionary for the type and hands over to FillNewStructDefaultValue when its version
// is below 1. A file without IniVersion:Ver reads as -1 and so counts as old. SetSystemInfo calls
// this for the system type before PreLoadSystemIni, which means a model INI without a version
// stops the sequence before any member is filled.
void SystemInfo::CheckVersionAndSetDefaultValue(IniType type) {
    static const char kSig[] = "void SystemInfo::CheckVersionAndSetDefaultValue(IniType)";
    dictionary* d = nullptr;
    switch (type) {
        case E_INI_TYPE_SYSTEM:
            // The system type checks the model INI, not sys.ini: the record's version is kept with
            // the model.
            d = m_pModelIni;
            break;
        case E_INI_TYPE_PANEL:
            d = m_pPanelIni;
            break;
        case E_INI_TYPE_DLC:
            d = m_pDlcIni;
            break;
        case E_INI_TYPE_COLOR_MATRIX:
            d = m_pColorMatrixIni;
            break;
        default:
            std::printf("Wrong FillNewStructDefaultValue type(type = %d)!\n",
                        static_cast<int>(type));
            systeminfo::FatalError(kSig, 310);
    }
    if (d == nullptr) {
        std::puts("Can not open ini file. ");
        systeminfo::FatalError(kSig, 316);
    }
    // Files older than the current record version 1 get its defaults.
    if (ini::GetInt(d, "IniVersion:Ver", -1) < 1) FillNewStructDefaultValue(type, 1);
}

// What an old file leads to depends on its type: a panel file passes unchanged, while system and
// DLC files end in a fatal error.
void SystemInfo::FillNewStructDefaultValue(IniType type, int version) {
    switch (type) {
        case E_INI_TYPE_SYSTEM:
            SetSystemIniDefaultValue(version);
            return;
        case E_INI_TYPE_PANEL:
            SetPanelIniDefaultValue(version);
            return;
        case E_INI_TYPE_DLC:
            SetDCLIniDefaultValue(version);
            return;
        // The colour matrix type lands here too. CheckVersionAndSetDefaultValue accepts it, but a
        // colour matrix file with a version below 1 has no defaults to fill and is fatal.
        default:
            std::printf("Wrong FillNewStructDefaultValue type(type = %d)!\n",
                        static_cast<int>(type));
            systeminfo::FatalError("void SystemInfo::FillNewStructDefaultValue(IniType, int)", 260);
    }
}

// No older record version is supported: a model INI without one stops here.
void SystemInfo::SetSystemIniDefaultValue(int version) {
    std::printf("Wrong SetSystemIniDefaultValue (ver = %d)!\n", version);
    systeminfo::FatalError("void SystemInfo::SetSystemIniDefaultValue(int)", 201);
}

// Nothing is filled in, so a panel INI without a version is accepted as it stands.
void SystemInfo::SetPanelIniDefaultValue(int) {}

void SystemInfo::SetDCLIniDefaultValue(int) {
    systeminfo::FatalError("void SystemInfo::SetDCLIniDefaultValue(int)", 238);
}

namespace {

// Who reads each member after the record is filled.
struct Reader {
    // Must equal the text that SYSINI builds for the member, prefix included.
    const char* member;
    // Free text for the reference only; nothing is called through it.
    const char* call;
};
const Reader kReaders[] = {
    {"SysIniBlock.bGammaBinFlags", "LoadGammaBinInfo or SetGammaTableCfg"},
    {"SysIniBlock.gammaTableNo", "vapi_syscfg_fetch::SetGammaTableCfg, GetCurrentGammaTableNo"},
    {"SysIniBlock.bOdBinFlags", "vapi_syscfg_fetch::SetOverDriverBinFlag, LoadOverDriverBinInfo"},
    {"SysIniBlock.bTconBinFlags", "LoadTconBinInfo"},
    {"SysIniBlock.TunerSelectNo", "vapi_syscfg_fetch::SetTunerSelect"},
    {"SysIniBlock.AudioAmpSelect", "vapi_syscfg_fetch::SetAudioAmpSelect"},
    {"SysIniBlock.bPQUseDefaultValue",
     "vapi_pql::SetPQCustomerBinFileFolderPath (only when 0), GetPQEnableDefault"},
    {"SysIniBlock.bDotByDotAble", "vapi_syscfg_fetch::SetVideoInfoCfg"},
    {"SysIniBlock.MIRROR_VIDEO", "vapi_syscfg_fetch::SetVideoMirrorCfg"},
    {"SysIniBlock.MIRROR_VIDEO_TYPE", "vapi_syscfg_fetch::SetVideoMirrorCfg"},
    {"SysIniBlock.b3DOverScanEnable", "vapi_syscfg_fetch::Set3DOverScanCfg"},
    {"SysIniBlock.hbbtvDelayInitFlag", "vapi_syscfg_fetch::SetHbbtvDelayInitFlag"},
    {"SysIniBlock.bUseCustomerScreenMuteColor",
     "vapi_syscfg_fetch::SetUseCustomerScreenMuteColorFlag"},
};

// Compares the characters and not the pointers, since equal literals need not share an address.
const char* ReaderOf(const char* member) {
    for (const Reader& r : kReaders)
        if (std::strcmp(r.member, member) == 0) return r.call;
    // A member without a row, such as SysIniBlock.PeltaEnable, is described by the record alone.
    return "SysIniBlock";
}

// Makes one reference entry from each row that Fill uses, so key, default and stored width in the
// reference follow the tables without a second list.
template <size_t N>
void Describe(const Field (&fields)[N], std::vector<keyref::Entry>* out) {
    using keyref::Role;
    for (const Field& f : fields) {
        // Both builders set the width of an int. The switch below replaces it with the width that
        // Fill really stores, for example one unsigned byte for kU8.
        keyref::Entry e = f.lookup == Lookup::kInt ? keyref::Integer(Role::kModel, f.key, f.def)
                                                   : keyref::Boolean(Role::kModel, f.key, f.def);
        e.Sdk(ReaderOf(f.member), f.member);
        switch (f.store) {
            case Store::kU8:
                e.Width(1, false);
                break;
            case Store::kFlag:
                e.Width(1, false).Stored(keyref::Store::kNonZero);
                break;
            case Store::kS32:
                e.Width(4, true);
                break;
        }
        out->push_back(e);
    }
}

}  // namespace

// Called by keyref::Gather. Keys read through the tables are described from them; the others are
// written out by hand, so a change to their default, limit or fatal number in PreLoadSystemIni or
// the version check has to be repeated here.
void keyref::AddSystemRecordKeys(std::vector<Entry>* out) {
    out->push_back(Integer(Role::kModel, "IniVersion:Ver", -1)
                       .Sdk("CheckVersionAndSetDefaultValue", "the record version")
                       .Fatal(201, "missing, or below 1")
                       .Note("version 1 is the current record"));
    // Compared with -1 as an int; any other value reaches the SDK cut to a byte.
    out->push_back(
        Integer(Role::kSys, "eeprom:TypeID", -1)
            .Sdk("vapi_syscfg_fetch::Set_Eeprom_Type", "the EEPROM type (its low 8 bits)")
            .Missing("-1: not passed to the SDK")
            .Note("-1 is not passed to the SDK either"));
    out->push_back(Text(Role::kModel, "StorageHDCP:pHDCPFileName", Form::kPath)
                       .Sdk("vapi_syscfg_fetch::SetHDCPKeyFileName", "SysIniBlock.pHDCPFileName")
                       .Missing("null: the SDK gets no file name"));
    // The tables are described in the order in which PreLoadSystemIni fills them.
    Describe(kBinFlags, out);
    Describe(kSystemFields, out);
    Describe(kScreenColours, out);
    out->push_back(Text(Role::kModel, "panel:PQBinPathName", Form::kPath)
                       .Width(sizeof SysIniBlock.PQBinPathName, false)
                       .Sdk("vapi_pql::SetPQCustomerBinFileFolderPath", "SysIniBlock.PQBinPathName")
                       .Fatal(1445)
                       .Note("a folder; 64 characters or more are fatal at 1449"));
    // The role is kPanel because this is the name read from the panel INI. The width is taken from
    // the buffer itself, but the 63 in the text is written by hand and must change with it.
    out->push_back(Text(Role::kPanel, "panel:m_pPanelName", Form::kText)
                       .Width(sizeof SysIniBlock.PanelName, false)
                       .Sdk("vapi_syscfg_fetch::SetPanelInfoCfg, SysIniBlock",
                            "VAPI_PanelType.m_pPanelName; SysIniBlock.PanelName (cut to 63 "
                            "characters)")
                       .Missing("null name; SysIniBlock.PanelName empty"));
}
