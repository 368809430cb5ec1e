// The INI file set: sys.ini selects the model INI, which names the rest.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BoardRoot.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"
#include "sdk/Ivapi_storage_factory_config.h"

namespace {

const char kLoadSig[] = "void SystemInfo::LoadIniFile()";
const char kSysIniPath[] = "/config/sys.ini";
const char kCustomerDlcPath[] = "/Customer/DLC/DLC.ini";
const char kCustomerMatrixPath[] = "/Customer/ColorMatrix/ColorMatrix.ini";

// Factory panels chosen by field P of the factory boot argument.
const char* FactoryPanelPath(int fieldP) {
    switch (fieldP) {
        case 1:
            return "/config/panel/PNL_FAC_1_1440x900.ini";
        case 2:
            return "/config/panel/PNL_FAC_2_1366x768.ini";
        case 3:
            return "/config/panel/PNL_FAC_3_1920x1080.ini";
        default:
            return nullptr;
    }
}

// The flash is read at most three times before the address is given up.
bool ReadProjectId(Ivapi_storage_factory_config* storage, U32 address, U8 (&buf)[2]) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (storage->ReadSpiFlash(address, 2, buf) != 0) return true;
    }
    return false;
}

U16 ProjectIdOf(const U8 (&buf)[2]) { return static_cast<U16>(buf[0] << 8 | buf[1]); }

// A field loaded again (a second run) must not keep the old dictionary,
// unless the load kept it as what the file still gives (ini::Load).
void Replace(dictionary*& field, dictionary* loaded) {
    if (field != nullptr && field != loaded) iniparser_freedict(field);
    field = loaded;
}

// The path of a required key of the model INI; fatal at line when missing.
const char* RequiredPath(dictionary* model, const char* key, int line) {
    const char* path = ini::GetString(model, key, nullptr);
    if (path == nullptr) systeminfo::FatalError(kLoadSig, line);
    return path;
}

// Loads a required file into field; fatal at line when it does not load.
// A file of a kind with backups (1 to 5) that was read whole and does not
// parse, or is missing, is first restored from a backup that passes its
// check and loads: the case the backups exist for. A file that could not be
// read is no such case: it may be whole and newer than its backup.
void LoadRequired(dictionary*& field, const char* path, int line, int kind = 0) {
    ini::LoadFailure failure;
    Replace(field, ini::Load(path, &failure, field));
    if (field == nullptr && kind != 0) field = integrity::RestoreAndLoad(path, kind, failure);
    if (field != nullptr) return;
    if (failure.error != 0 && failure.error != ENOENT)
        std::printf("ERROR: cannot read %s: %s\n", files::BoardFile(path).c_str(),
                    std::strerror(failure.error));
    systeminfo::FatalError(kLoadSig, line);
}

}  // namespace

void SystemInfo::LoadIniFile() {
    // Kept for the start-up check, until FreeIniFile.
    ini::KeepParsedFiles keep;
    LoadRequired(m_pSysIni, kSysIniPath, 6130);

    if (ini::GetBool(m_pSysIni, "select_model_via_project_id:bEnabled", 0) == 1) {
        U8 buf[2] = {0xFF, 0xFF};
        // -1 (missing) reads as 0xFFFF and so accepts every identifier.
        const U16 maxIndex =
            ini::GetIntAs<U16>(m_pSysIni, "select_model_via_project_id:MAX_MODEL_INDEX", -1);
        Ivapi_storage_factory_config* storage = Ivapi_storage_factory_config::GetInstance();
        if (storage == nullptr) systeminfo::FatalError(kLoadSig, 6154);

        const U32 primary =
            ini::GetUnsigned(m_pSysIni, "select_model_via_project_id:project_id_spi_addr", 0);
        if (!ReadProjectId(storage, primary, buf)) systeminfo::FatalError(kLoadSig, 6167);
        m_u16ProjectId = ProjectIdOf(buf);

        if (m_u16ProjectId == 0 || m_u16ProjectId > maxIndex) {
            const U32 backup = ini::GetUnsigned(
                m_pSysIni, "select_model_via_project_id:project_id_backup_spi_addr", 0);
            if (!ReadProjectId(storage, backup, buf)) systeminfo::FatalError(kLoadSig, 6185);
            m_u16ProjectId = ProjectIdOf(buf);
            if (m_u16ProjectId > maxIndex) m_u16ProjectId = 1;
        }

        char key[64] = {};
        std::snprintf(key, sizeof key, "select_model_via_project_id:Model_%d", m_u16ProjectId);
        m_pModelIniName = ini::GetString(m_pSysIni, key, nullptr);
        if (m_pModelIniName == nullptr) systeminfo::FatalError(kLoadSig, 6204);
        LoadRequired(m_pModelIni, m_pModelIniName, 6206, 1);
    } else {
        m_pModelIniName = ini::GetString(m_pSysIni, "model:gModelName", nullptr);
        if (m_pModelIniName == nullptr) systeminfo::FatalError(kLoadSig, 6212);
        LoadRequired(m_pModelIni, m_pModelIniName, 6214, 1);
    }

    const char* panel = FactoryPanelPath(GetFactoryTestField_P());
    if (panel == nullptr) panel = RequiredPath(m_pModelIni, "panel:m_pPanelName", 6232);
    LoadRequired(m_pPanelIni, panel, 6269, 2);

    LoadRequired(m_pBoardIni, RequiredPath(m_pModelIni, "board:m_pBoardName", 6274), 6276);

    // The customer's own DLC and colour-matrix files win over the model's.
    // Without one, the field keeps the model's dictionary of a run before
    // for LoadRequired to judge.
    if (dictionary* dlc = ini::Load(kCustomerDlcPath, nullptr, m_pDlcIni))
        Replace(m_pDlcIni, dlc);
    else
        LoadRequired(m_pDlcIni, RequiredPath(m_pModelIni, "DLC:m_pDLCName", 6283), 6285, 3);

    if (dictionary* matrix = ini::Load(kCustomerMatrixPath, nullptr, m_pColorMatrixIni))
        Replace(m_pColorMatrixIni, matrix);
    else
        LoadRequired(m_pColorMatrixIni, RequiredPath(m_pModelIni, "ColorMatrix:MatrixName", 6293),
                     6295, 4);

    LoadRequired(m_pPcModeIni, RequiredPath(m_pModelIni, "PcModeTable:m_pPcModeTable", 6305), 6307,
                 5);

    m_u16SwingLevel = ini::GetIntAs<U16>(m_pModelIni, "PANEL_SWING_LEVEL:SWING_LEVEL", 250);
}

VAPI_BOOL SystemInfo::GetModelName(dictionary* sysIni, char* out, U16 capacity) {
    char key[64] = {};
    if (ini::GetBool(sysIni, "select_model_via_project_id:bEnabled", 0) == 1) {
        if (m_u16ProjectId == 0 || m_u16ProjectId == 0xFFFF) {
            std::puts("ERROR: The project id is wrong.");
            return 0;
        }
        std::snprintf(key, sizeof key, "select_model_via_project_id:Model_%d", m_u16ProjectId);
    } else {
        std::snprintf(key, sizeof key, "%s", "model:gModelName");
    }

    const char* name = ini::GetString(sysIni, key, nullptr);
    if (name == nullptr) {
        std::puts("ERROR: The model name is empty.");
        return 0;
    }
    // Nothing can be written into a missing or empty buffer.
    if (out == nullptr || capacity == 0) return 0;
    std::memset(out, 0, capacity);
    // A value too long for the buffer is cut; the last byte stays zero.
    std::strncpy(out, name, capacity - 1u);
    return 1;
}

void SystemInfo::FreeIniFile() {
    for (dictionary** d : {&m_pSysIni, &m_pPanelIni, &m_pBoardIni, &m_pDlcIni, &m_pColorMatrixIni,
                           &m_pPcModeIni, &m_pTunerModeIni}) {
        if (*d != nullptr) {
            iniparser_freedict(*d);
            *d = nullptr;
        }
    }
    // It pointed into the sys.ini dictionary.
    m_pModelIniName = nullptr;
    ini::ForgetParsedFiles();
}

void keyref::AddFileSetKeys(std::vector<Entry>* out) {
    const char kByProjectId[] = "select_model_via_project_id:bEnabled = 1";
    out->push_back(Boolean(Role::kSys, "select_model_via_project_id:bEnabled", 0)
                       .Sdk("LoadIniFile", "the model chosen by the flash's project id")
                       .Note("1 chooses the model by the project id read from the SPI flash"));
    out->push_back(Integer(Role::kSys, "select_model_via_project_id:MAX_MODEL_INDEX", -1)
                       .Into<U16>()
                       .Sdk("LoadIniFile", "the highest project id taken")
                       .When(kByProjectId)
                       .Note("missing: 0xFFFF, every identifier is taken"));
    out->push_back(Unsigned(Role::kSys, "select_model_via_project_id:project_id_spi_addr", 0)
                       .Sdk("Ivapi_storage_factory_config::ReadSpiFlash", "address (2 bytes read)")
                       .When(kByProjectId)
                       .Fatal(6167, "three failed reads"));
    out->push_back(Unsigned(Role::kSys, "select_model_via_project_id:project_id_backup_spi_addr", 0)
                       .Sdk("Ivapi_storage_factory_config::ReadSpiFlash", "address (2 bytes read)")
                       .When(std::string(kByProjectId) +
                             " and the first identifier is 0 or above MAX_MODEL_INDEX")
                       .Fatal(6185, "three failed reads")
                       .Note("an identifier above MAX_MODEL_INDEX here means model 1"));
    out->push_back(Text(Role::kSys, "select_model_via_project_id:Model_<n>", Form::kPath)
                       .Names(Role::kModel)
                       .Sdk("LoadIniFile", "the model INI (n: the project id)")
                       .When(kByProjectId)
                       .Fatal(6204)
                       .Note("a model INI that does not load is fatal at 6206"));
    out->push_back(Text(Role::kSys, "model:gModelName", Form::kPath)
                       .Names(Role::kModel)
                       .Sdk("LoadIniFile", "the model INI")
                       .Fatal(6212)
                       .Note("read unless the model is chosen by project id (then by the start-up "
                             "check and the queries); a model INI that does not load is fatal at "
                             "6214"));
    out->push_back(Text(Role::kModel, "panel:m_pPanelName", Form::kPath)
                       .Names(Role::kPanel)
                       .Sdk("LoadIniFile, SysIniBlock", "the panel INI; SysIniBlock.m_pPanelName")
                       .Fatal(6232)
                       .Note("a factory boot whose P field is 1 to 3 loads a factory panel "
                             "instead; a panel INI that does not load is fatal at 6269"));
    out->push_back(Text(Role::kModel, "board:m_pBoardName", Form::kPath)
                       .Names(Role::kBoard)
                       .Sdk("LoadIniFile", "the board INI")
                       .Fatal(6274)
                       .Note("a board INI that does not load is fatal at 6276"));
    out->push_back(Text(Role::kModel, "DLC:m_pDLCName", Form::kPath)
                       .Names(Role::kDlc)
                       .Sdk("LoadIniFile", "the DLC INI")
                       .When("/Customer/DLC/DLC.ini does not load")
                       .Fatal(6283)
                       .Note("a DLC INI that does not load is fatal at 6285"));
    out->push_back(Text(Role::kModel, "ColorMatrix:MatrixName", Form::kPath)
                       .Names(Role::kColorMatrix)
                       .Sdk("LoadIniFile", "the colour-matrix INI")
                       .When("/Customer/ColorMatrix/ColorMatrix.ini does not load")
                       .Fatal(6293)
                       .Note("a colour-matrix INI that does not load is fatal at 6295"));
    out->push_back(Text(Role::kModel, "PcModeTable:m_pPcModeTable", Form::kPath)
                       .Names(Role::kPcMode)
                       .Sdk("LoadIniFile", "the PC mode table")
                       .Fatal(6305)
                       .Note("a PC mode table that does not load is fatal at 6307"));
    out->push_back(Integer(Role::kModel, "PANEL_SWING_LEVEL:SWING_LEVEL", 250)
                       .Into<U16>()
                       .Sdk("GetSwingLevel", "the panel swing level"));
}
