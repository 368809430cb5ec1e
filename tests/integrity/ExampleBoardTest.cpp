/*
 * Copies the example board into a tree, checks the trailer of each INI file in it, then runs the
 * start-up check and expects no repair and no recorded command. Last, it compares the model INI
 * and the four files it names with their backups, byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace {

// The example board is kept signed and backed up by
// scripts/refresh-example-trailers.sh; a file edited without running it
// shows up here.
TEST(ExampleBoardTest, EveryIniFileIsSignedAndTheStartupCheckRepairsNothing) {
    sdkstub::Reset();
    testsupport::BoardTree board;
    board.CopyExampleBoard();
    SystemInfo* si = SystemInfo::GetInstance();

    std::vector<std::string> files;
    // Cutting off the root turns host paths into board paths: with root "/r", "/r/config/sys.ini"
    // becomes "/config/sys.ini".
    for (const auto& entry : fs::recursive_directory_iterator(board.Root())) {
        if (entry.is_regular_file() && entry.path().extension() == ".ini")
            files.push_back(entry.path().string().substr(board.Root().size()));
    }
    // With no files found, the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files)
        EXPECT_EQ(si->iniparser_CheckCS(f.c_str()), 1)
            << f << ": run scripts/refresh-example-trailers.sh";

    // CheckIniSet is handed only the instance, so both dictionaries are loaded into it first.
    si->m_pSysIni = ini::Load("/config/sys.ini");
    ASSERT_NE(si->m_pSysIni, nullptr);
    si->m_pModelIni = ini::Load(ini::GetString(si->m_pSysIni, "model:gModelName", ""));
    std::vector<std::string> trace;
    std::vector<integrity::RepairDone> done;
    integrity::SetCommandTraceForTest(&trace);
    integrity::CheckIniSet(*si, &done);
    integrity::SetCommandTraceForTest(nullptr);
    for (const integrity::RepairDone& r : done)
        ADD_FAILURE() << "repaired " << r.file << " / " << r.backup;
    EXPECT_TRUE(trace.empty());

    // Each backup is the file itself, not merely some valid file.
    const char* keys[] = {"DLC:m_pDLCName", "ColorMatrix:MatrixName", "panel:m_pPanelName",
                          "PcModeTable:m_pPcModeTable"};
    // Parallel to keys: the kind passed to BackupPath for each file; the model INI uses 1.
    const int kinds[] = {3, 4, 2, 5};
    std::string model = ini::GetString(si->m_pSysIni, "model:gModelName", "");
    EXPECT_EQ(board.Read(integrity::BackupPath(model.c_str(), 1)), board.Read(model));
    for (int i = 0; i < 4; ++i) {
        std::string path = ini::GetString(si->m_pModelIni, keys[i], "");
        EXPECT_EQ(board.Read(integrity::BackupPath(path.c_str(), kinds[i])), board.Read(path)) << path;
    }
    iniparser_freedict(si->m_pSysIni);
    // Cleared so that the instance is not deleted while holding a freed dictionary.
    si->m_pSysIni = nullptr;
    delete si;
}

}  // namespace
