// The whole start-up configuration on a copy of the example board, with one
// INI file of the set replaced by the input. Input: one byte choosing the
// file (by the byte modulo 8: 0 model, 1 panel, 2 DLC, 3 colour matrix,
// 4 PC modes, 5 tuner modes, 6 board, 7 sys.ini), then its bytes.
//
// After a fatal end the two texts of SysIniBlock that the sequence releases
// at its end are still held (the next run replaces them). The record is
// packed, so LeakSanitizer, which scans only aligned words, cannot see them
// and would call them leaked: the harness releases them as the sequence's
// end would.
#include <iniparser/iniparser.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "SysIniBlock.h"
#include "SystemInfo.h"
#include "picture/Overdrive.h"
#include "sdkstub/Recorder.h"

namespace {

constexpr int kFiles = 8;
std::string g_files[kFiles];     // board paths, in the order of the selector
std::string g_original[kFiles];  // their bytes in the example board

std::string Lookup(const std::string& boardPath, const char* key) {
    dictionary* d = iniparser_load(fuzz::Path(boardPath).c_str());
    std::string value;
    if (d != nullptr) {
        const char* v = iniparser_getstring(d, key, nullptr);
        if (v != nullptr) value = v;
        iniparser_freedict(d);
    }
    if (value.empty() || value[0] != '/') {
        std::fprintf(stderr, "example board: no %s in %s\n", key, boardPath.c_str());
        std::abort();
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::CopyExampleBoard();
    g_files[0] = Lookup("/config/sys.ini", "model:gModelName");
    g_files[1] = Lookup(g_files[0], "panel:m_pPanelName");
    g_files[2] = Lookup(g_files[0], "DLC:m_pDLCName");
    g_files[3] = Lookup(g_files[0], "ColorMatrix:MatrixName");
    g_files[4] = Lookup(g_files[0], "PcModeTable:m_pPcModeTable");
    g_files[5] = Lookup(g_files[0], "Pip:TunerTableName");
    g_files[6] = Lookup(g_files[0], "board:m_pBoardName");
    g_files[7] = "/config/sys.ini";
    for (int i = 0; i < kFiles; ++i) g_original[i] = fuzz::ReadFile(g_files[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % kFiles;
    for (int i = 0; i < kFiles; ++i) {
        if (i == which)
            fuzz::WriteFile(g_files[i], data + 1, size - 1);
        else
            fuzz::WriteFile(g_files[i], g_original[i]);
    }
    sdkstub::Reset();
    SystemInfo* si = SystemInfo::GetInstance();
    try {
        si->SetSystemInfo();
    } catch (const fuzz::FatalEnd&) {
        std::free(SysIniBlock.m_pPanelName);
        SysIniBlock.m_pPanelName = nullptr;
        std::free(SysIniBlock.pHDCPFileName);
        SysIniBlock.pHDCPFileName = nullptr;
    }
    delete si;
    // As the overdrive target: the step's blocks go once nothing holds them.
    sdkstub::Reset();
    picture::ReleaseOverdriveBlocks();
    return 0;
}
