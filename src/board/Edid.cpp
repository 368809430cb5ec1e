// HDMI and VGA EDID: the flags and CEC settings of each input from the model
// INI, the EDID bytes from the binary file it names, and the exported
// defaults.
#include <cstdio>
#include <cstring>
#include <string>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "sdk/vapi_syscfg_fetch.h"

// Fills one record per HDMI input and one for VGA from the model INI and the binary files it
// names, then passes them to the SDK. The two Set methods clear the records, call the matching
// Load method and hand over the result even when loading failed. The Load methods store the scalar
// settings first and the EDID bytes last, through ReadEdidFile. The exported tables have external
// linkage for use elsewhere; the loaders do not read them. AddEdidKeys describes the same keys for
// the key reference.
HDMI_EDID_Info_t BOARD_pstHDMIEDIDInfos[4] = {
    {0, 1, {0}, 1, 0, 0, 0},
    {0, 1, {0}, 1, 0, 0, 0},
    {0, 1, {0}, 1, 0, 0, 0},
    {0, 1, {0}, 1, 0, 0, 0},
};

VGA_EDID_Info_t BOARD_VGA_EDID_Info_t = {0, 1, {0}};

// 23 is the HDMI input-source value the video zoom step passes.
BOARD_HDMI_MAP_t Board_HDMI_Map[4] = {
    {23, 25, 1},
    {24, 23, 1},
    {25, 24, 1},
    {26, 26, 0},
};

namespace {

const int kHdmiPorts = 4;
// Both sizes come from the SDK's own arrays, so the length demanded of a file follows the record
// type.
const size_t kHdmiEdidSize = sizeof(HDMI_EDID_Info_t::u8EDIDData);
const size_t kVgaEdidSize = sizeof(VGA_EDID_Info_t::u8EDIDData);

// The loaders treat the first two outcomes differently: kOpenFailed makes them return 0, while
// kShort only prints a message and still counts as loaded.
enum class EdidFile { kOpenFailed, kShort, kRead };

// Reads the first size bytes of a raw EDID image. Only the length is
// checked; a short file leaves data as it was.
EdidFile ReadEdidFile(const char* path, U8* data, size_t size) {
    // The bytes go through a temporary string so that the length is known before data is touched.
    // Copying straight into data could leave part of a short file there.
    std::string bytes;
    if (!files::ReadBoardRegularFile(path, size, &bytes)) return EdidFile::kOpenFailed;
    if (bytes.size() != size) return EdidFile::kShort;
    std::memcpy(data, bytes.data(), size);
    return EdidFile::kRead;
}

// "HDMI_EDID_<n>:<name>", with "_<n>" again after the CEC integer keys.
std::string HdmiKey(int port, const char* name, bool numbered) {
    // Port 2 with "u16CECPhyAddr" and numbered set gives "HDMI_EDID_2:u16CECPhyAddr_2";
    // "bCECEnabled" without it gives "HDMI_EDID_2:bCECEnabled".
    std::string key = "HDMI_EDID_" + std::to_string(port) + ":" + name;
    if (numbered) key += "_" + std::to_string(port);
    return key;
}

// Booleans and integers read with default -1: an absent key sets all bits.
U8 Flag(const dictionary* d, const std::string& key) {
    // The cast turns -1 into 255, so an absent flag is non-zero and can still be told from an
    // explicit 1.
    return static_cast<U8>(ini::GetBool(d, key.c_str(), -1));
}

// Puts an absent key, which reads as the null default, on the same footing as a key with an empty
// value.
bool HasText(const char* s) { return s != nullptr && s[0] != '\0'; }

}  // namespace

// Fills one port's record; index counts from 0, while the INI sections count from 1. A null
// argument is fatal, but an index outside 0 to 3 returns 0 with the record untouched. The result
// is 0 as well when the file is not named or cannot be opened.
VAPI_BOOL SystemInfo::LoadHDMIEDIDInfo(HDMI_EDID_Info_t* info, void* dict, int index) {
    if (dict == nullptr || info == nullptr)
        systeminfo::FatalError(
            "VAPI_BOOL SystemInfo::LoadHDMIEDIDInfo(HDMI_EDID_Info_t*, void*, int)", 5318);
    if (index < 0 || index >= kHdmiPorts) {
        std::puts("Out of range!");
        return 0;
    }
    const dictionary* d = static_cast<const dictionary*>(dict);
    const int port = index + 1;

    // The scalars are stored before the file is looked up, so a port whose file fails still
    // carries its flags and CEC settings to the SDK.
    info->bEDIDEnabled = Flag(d, HdmiKey(port, "bEDIDEnabled", false));
    info->bUseDefaultValue = Flag(d, HdmiKey(port, "bUseDefaultValue", false));
    info->bCECEnabled = Flag(d, HdmiKey(port, "bCECEnabled", false));
    // An absent address becomes 0xFFFF in its 16 bits, and the two absent index bytes below become
    // 0xFF.
    info->u16CECPhyAddr = ini::GetIntAs<U16>(d, HdmiKey(port, "u16CECPhyAddr", true).c_str(), -1);
    info->u8CECPhyAddrIdxL =
        ini::GetIntAs<U8>(d, HdmiKey(port, "u8CECPhyAddrIdxL", true).c_str(), -1);
    info->u8CECPhyAddrIdxH =
        ini::GetIntAs<U8>(d, HdmiKey(port, "u8CECPhyAddrIdxH", true).c_str(), -1);

    const char* file = ini::GetString(d, HdmiKey(port, "HDMI_EDID_File", false).c_str(), nullptr);
    if (!HasText(file)) {
        std::printf("Can't open HDMI EDID %d File!\n", port);
        return 0;
    }
    switch (ReadEdidFile(file, info->u8EDIDData, kHdmiEdidSize)) {
        case EdidFile::kOpenFailed:
            std::puts("BIN file open error!");
            return 0;
        case EdidFile::kShort:
            // Falls through to return 1, so the caller prints no failure for this port. The
            // message is the only sign that the bytes kept their earlier content.
            std::printf("Read an error length in the Bin file! (HDMI EDID %d)\n", port);
            break;
        case EdidFile::kRead:
            break;
    }
    return 1;
}

// Works like the HDMI loader, with one fixed section and no CEC settings. Here too the flags are
// set before the file can fail, and a file of the wrong length still returns 1.
VAPI_BOOL SystemInfo::LoadVGAEDIDInfo(VGA_EDID_Info_t* info, void* dict) {
    if (dict == nullptr || info == nullptr)
        systeminfo::FatalError("VAPI_BOOL SystemInfo::LoadVGAEDIDInfo(VGA_EDID_Info_t*, void*)",
                               5390);
    const dictionary* d = static_cast<const dictionary*>(dict);

    info->bEDIDEnabled = Flag(d, "VGA_EDID:bEDIDEnabled");
    info->bUseDefaultValue = Flag(d, "VGA_EDID:bUseDefaultValue");

    const char* file = ini::GetString(d, "VGA_EDID:VGA_EDID_File", nullptr);
    if (!HasText(file)) {
        std::puts("Can't open VGA EDID file!");
        return 0;
    }
    switch (ReadEdidFile(file, info->u8EDIDData, kVgaEdidSize)) {
        case EdidFile::kOpenFailed:
            std::puts("BIN file open error!");
            return 0;
        case EdidFile::kShort:
            std::puts("Read an error length in the Bin file! (VGA EDID)");
            break;
        case EdidFile::kRead:
            break;
    }
    return 1;
}

VAPI_BOOL SystemInfo::SetHDMIEDIDInfoSet() {
    if (m_pModelIni == nullptr)
        systeminfo::FatalError("VAPI_BOOL SystemInfo::SetHDMIEDIDInfoSet()", 5440);
    HDMI_EDID_Info_t infos[kHdmiPorts];
    for (int i = 0; i < kHdmiPorts; ++i) {
        // The loader writes u8EDIDData only after a full read, so this clearing is what gives a
        // failed port zero bytes instead of stack content.
        std::memset(&infos[i], 0, sizeof infos[i]);
        if (!LoadHDMIEDIDInfo(&infos[i], m_pModelIni, i))
            std::printf("Load HDMI EDID %d Failed!\n", i + 1);
    }
    // Every port goes to the SDK, also those that failed: with zero EDID bytes.
    vapi_syscfg_fetch::SetHDMIEDIDInfoSet(infos, kHdmiPorts);
    return 1;
}

VAPI_BOOL SystemInfo::SetVGAEDIDInfo() {
    if (m_pModelIni == nullptr)
        systeminfo::FatalError("VAPI_BOOL SystemInfo::SetVGAEDIDInfo()", 5462);
    VGA_EDID_Info_t info;
    // Needed for the same reason as in the HDMI loop: the record goes to the SDK below whether or
    // not the load succeeded.
    std::memset(&info, 0, sizeof info);
    if (!LoadVGAEDIDInfo(&info, m_pModelIni)) std::puts("Load VGA EDID ifno failed!");
    vapi_syscfg_fetch::SetVGAEDIDInfo(&info);
    return 1;
}

void keyref::AddEdidKeys(std::vector<Entry>* out) {
    const char kHdmiCall[] = "vapi_syscfg_fetch::SetHDMIEDIDInfoSet";
    const char kPorts[] = "n is the HDMI port, 1 to 4";
    // One entry with the placeholder <n> stands for all four ports, whereas the loader builds the
    // real key for each port.
    for (const char* flag : {"bEDIDEnabled", "bUseDefaultValue", "bCECEnabled"})
        out->push_back(Boolean(Role::kModel, std::string("HDMI_EDID_<n>:") + flag, -1)
                           .Into<U8>()
                           .Sdk(kHdmiCall, std::string("HDMI_EDID_Info_t.") + flag)
                           .Note(kPorts));
    out->push_back(Integer(Role::kModel, "HDMI_EDID_<n>:u16CECPhyAddr_<n>", -1)
                       .Into<decltype(HDMI_EDID_Info_t::u16CECPhyAddr)>()
                       .Sdk(kHdmiCall, "HDMI_EDID_Info_t.u16CECPhyAddr")
                       .Note("both n are the HDMI port, 1 to 4"));
    for (const char* index : {"u8CECPhyAddrIdxL", "u8CECPhyAddrIdxH"})
        out->push_back(Integer(Role::kModel, std::string("HDMI_EDID_<n>:") + index + "_<n>", -1)
                           .Into<U8>()
                           .Sdk(kHdmiCall, std::string("HDMI_EDID_Info_t.") + index)
                           .Note("both n are the HDMI port, 1 to 4"));
    // The note takes its byte count from kHdmiEdidSize, so the text stays in step with what
    // ReadEdidFile asks for.
    out->push_back(Text(Role::kModel, "HDMI_EDID_<n>:HDMI_EDID_File", Form::kPath)
                       .Sdk(kHdmiCall, "HDMI_EDID_Info_t.u8EDIDData")
                       .Missing("the port's EDID bytes are 0")
                       .Note(std::string(kPorts) + "; the first " + std::to_string(kHdmiEdidSize) +
                             " bytes of the binary file, a shorter file leaves them 0"));
    for (const char* flag : {"bEDIDEnabled", "bUseDefaultValue"})
        out->push_back(
            Boolean(Role::kModel, std::string("VGA_EDID:") + flag, -1)
                .Into<U8>()
                .Sdk("vapi_syscfg_fetch::SetVGAEDIDInfo", std::string("VGA_EDID_Info_t.") + flag));
    out->push_back(
        Text(Role::kModel, "VGA_EDID:VGA_EDID_File", Form::kPath)
            .Sdk("vapi_syscfg_fetch::SetVGAEDIDInfo", "VGA_EDID_Info_t.u8EDIDData")
            .Missing("the EDID bytes are 0")
            .Note("the first " + std::to_string(kVgaEdidSize) + " bytes of the binary file"));
}
