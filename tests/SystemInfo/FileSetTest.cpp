/*
 * Checks how the set of INI files is found and loaded: sys.ini leads to a model file, by name or
 * by a project id read from SPI flash, and the model names the panel, board, DLC, colour matrix
 * and PC mode files. Each test starts from a minimal board that loads without error, then changes
 * files, the command line or the stubbed flash. LoadIniFile runs on that, and the test looks at
 * the dictionaries, the recorded SDK calls or the fatal line. The stub's settings and records are
 * shared by all tests, so they are reset before each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "MinimalBoard.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

// Given to FatalLine with a line number to form the expected fatal text, so it must match
// LoadIniFile's own signature text.
const char kLoadSig[] = "void SystemInfo::LoadIniFile()";
// These two must equal the addresses that SelectById writes into sys.ini, because the stub's flash
// contents and failures are set by address.
const uint32_t kPrimary = 0x3F0000;
const uint32_t kBackup = 0x3F1000;

class FileSetTest : public ::testing::Test {
protected:
    // The stub is reset and the files are written before the instance is fetched, so it never
    // meets what an earlier test left.
    void SetUp() override {
        sdkstub::Reset();
        testsupport::WriteMinimalBoard(board);
        si = SystemInfo::GetInstance();
    }
    // The fixture owns the instance it got from GetInstance and deletes it, so loaded dictionaries
    // do not pass from one test to the next.
    void TearDown() override { delete si; }

    // sys.ini selecting by project id; Model_<n> names /config/model/m<n>.ini
    // for each n given, and each such model INI carries [id] n = <n>.
    void SelectById(const std::string& maxIndexLine, std::initializer_list<int> models) {
        // maxIndexLine is a whole line with its own line break; an empty text leaves the key out.
        // The Model_ lines are appended directly behind the addresses and so fall into the same
        // section.
        std::string sys = "[select_model_via_project_id]\nbEnabled = 1\n" + maxIndexLine +
                          "project_id_spi_addr = 0x3F0000\nproject_id_backup_spi_addr = 0x3F1000\n";
        // The minimal board's model serves as the template, so every copy names files that exist
        // and differs only in its [id] section.
        std::string model = board.Read("/config/model/m.ini");
        for (int n : models) {
            std::string path = "/config/model/m" + std::to_string(n) + ".ini";
            sys += "Model_" + std::to_string(n) + " = " + path + "\n";
            board.Write(path, model + "[id]\nn = " + std::to_string(n) + "\n");
        }
        // Replaces the sys.ini of the minimal board, which selects by model name.
        board.Write("/config/sys.ini", sys);
    }

    // Counts the reads recorded since the last Reset whose first argument is the address. Failed
    // attempts count too, which the retry test depends on.
    int ReadsAt(uint32_t address) {
        int n = 0;
        for (const sdkstub::Call* c : sdkstub::Find("Ivapi_storage_factory_config::ReadSpiFlash"))
            if (c->args.at(0).value == address) ++n;
        return n;
    }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

TEST_F(FileSetTest, LoadsTheWholeSetByModelNameAndFreesAllButTheModel) {
    // The extra section is added at the end, leaving the sections that name the other files as
    // they were.
    board.Write("/config/model/m.ini",
                board.Read("/config/model/m.ini") + "[PANEL_SWING_LEVEL]\nSWING_LEVEL = 300\n");
    si->LoadIniFile();
    for (dictionary* d : {si->m_pSysIni, si->m_pModelIni, si->m_pPanelIni, si->m_pBoardIni,
                          si->m_pDlcIni, si->m_pColorMatrixIni, si->m_pPcModeIni})
        EXPECT_NE(d, nullptr);
    EXPECT_STREQ(si->m_pModelIniName, "/config/model/m.ini");
    EXPECT_STREQ(ini::GetString(si->m_pPanelIni, "panel:m_pPanelName", ""), "PNL_TEST");
    EXPECT_EQ(si->GetSwingLevel(), 300);
    // Selection by name never touches the flash.
    EXPECT_TRUE(sdkstub::Find("Ivapi_storage_factory_config::GetInstance").empty());

    // Loaded by hand, so that FreeIniFile has a tuner dictionary to free as well.
    si->m_pTunerModeIni = ini::Load("/config/tuner/tuner.ini");
    si->FreeIniFile();
    for (dictionary* d : {si->m_pSysIni, si->m_pPanelIni, si->m_pBoardIni, si->m_pDlcIni,
                          si->m_pColorMatrixIni, si->m_pPcModeIni, si->m_pTunerModeIni})
        EXPECT_EQ(d, nullptr);
    // The model's dictionary must survive FreeIniFile, though the pointer to its name is cleared.
    EXPECT_NE(si->m_pModelIni, nullptr);
    EXPECT_EQ(si->m_pModelIniName, nullptr);
}

// A file whose keys hold far more bytes than the file (each carries a long
// section name): a second load still knows its dictionary unchanged, and
// changed when one value is.
TEST_F(FileSetTest, ASecondLoadKnowsAFileWhoseKeysOutgrowIt) {
    // The file has 823 bytes, but every key repeats the 300 characters of the section, so the 60
    // keys come to 18230 bytes.
    const std::string section(300, 's');
    std::string text = "[" + section + "]\n";
    for (int i = 0; i < 60; ++i) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    board.Write("/config/long.ini", text);
    const std::string last = section + ":k59";
    ini::KeepParsedFiles keep;
    dictionary* first = ini::Load("/config/long.ini", nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    // The third argument is the dictionary of an earlier load. If it still matches the file, that
    // same pointer comes back, so comparing addresses shows that it was recognised.
    EXPECT_EQ(ini::Load("/config/long.ini", nullptr, first), first);
    // Only the copy in memory changes; the file still says 59. The next load must notice this and
    // give a new dictionary.
    iniparser_set(first, last.c_str(), "changed");
    dictionary* second = ini::Load("/config/long.ini", nullptr, first);
    ASSERT_NE(second, first);
    EXPECT_STREQ(ini::GetString(second, last.c_str(), ""), "59");
    // Getting a new dictionary does not free the earlier one, so the test frees both.
    iniparser_freedict(first);
    iniparser_freedict(second);
    ini::ForgetParsedFiles();
}

// A second load of the set (the sequence's, after the host's load and the
// start-up check) gives what the files say then, whatever changed between:
// a file on disk, a dictionary in memory, the customer's own DLC file; the
// watcher hears every load alike.
TEST_F(FileSetTest, ASecondLoadGivesWhatTheFilesSayNow) {
    // Each change runs between two loads of the set; the last two members say what the second load
    // must show.
    struct Row {
        const char* what;
        std::function<void(SystemInfo*)> change;
        const char* panelName;  // panel:m_pPanelName after the second load
        const char* dlcWho;     // who:file of the DLC dictionary ("" none)
    };
    const Row kRows[] = {
        {"nothing", [](SystemInfo*) {}, "PNL_TEST", ""},
        {"the panel file, same size",
         [&](SystemInfo*) {
             // PNL_NEWW has eight characters like PNL_TEST, so the file's length cannot give the
             // change away.
             board.Write("/config/panel/p.ini", "[panel]\nm_pPanelName = PNL_NEWW\n");
         },
         "PNL_NEWW", ""},
        {"a value in memory",
         [](SystemInfo* s) { iniparser_set(s->m_pPanelIni, "panel:m_pPanelName", "EDITED"); },
         "PNL_TEST", ""},
        {"a value in memory, same length",
         [](SystemInfo* s) { iniparser_set(s->m_pPanelIni, "panel:m_pPanelName", "PNL_TSET"); },
         "PNL_TEST", ""},
        {"a value in memory, shorter",
         [](SystemInfo* s) { iniparser_set(s->m_pPanelIni, "panel:m_pPanelName", "PNL"); },
         "PNL_TEST", ""},
        {"a key in memory for another",
         [](SystemInfo* s) {
             // One key goes and another comes with the same value and length, so the number of
             // entries and their values stay equal; only the key's last letter differs.
             iniparser_unset(s->m_pPanelIni, "panel:m_pPanelName");
             iniparser_set(s->m_pPanelIni, "panel:m_pPanelNamf", "PNL_TEST");
         },
         "PNL_TEST", ""},
        {"a key added in memory",
         [](SystemInfo* s) { iniparser_set(s->m_pPanelIni, "panel:extra", "1"); }, "PNL_TEST", ""},
        {"a customer DLC file",
         [&](SystemInfo*) { board.Write("/Customer/DLC/DLC.ini", "[who]\nfile = customer\n"); },
         "PNL_TEST", "customer"},
    };
    // Notes the path and the number of line entries of each load that gave a dictionary, in order,
    // so two loads of the set can be compared as lists.
    struct Loads : ini::Watcher {
        std::vector<std::pair<std::string, size_t>> seen;
        void Loaded(const char* path, const dictionary* d, const std::vector<int>& lines) override {
            if (d != nullptr) seen.emplace_back(path, lines.size());
        }
        void Looked(const ini::Lookup&) override {}
        void StoredIn(size_t) override {}
        void FallsBackTo(const char*) override {}
        void EndsList() override {}
        void FillsByteList(size_t, int) override {}
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        // Undoes the previous row's change on disk. The customer's DLC file is removed separately,
        // so that the first load takes the model's.
        testsupport::WriteMinimalBoard(board);
        board.Remove("/Customer/DLC/DLC.ini");
        Loads first, second;
        ini::SetWatcher(&first);
        si->LoadIniFile();
        row.change(si);
        ini::SetWatcher(&second);
        // There is no FreeIniFile before this, so the second load meets the dictionaries of the
        // first, including any edited in memory.
        si->LoadIniFile();
        // The watchers are locals of this loop, so the pointer must be cleared before they go.
        ini::SetWatcher(nullptr);
        EXPECT_STREQ(ini::GetString(si->m_pPanelIni, "panel:m_pPanelName", ""), row.panelName);
        EXPECT_FALSE(ini::Has(si->m_pPanelIni, "panel:extra"));
        EXPECT_STREQ(ini::GetString(si->m_pDlcIni, "who:file", ""), row.dlcWho);
        // With a customer DLC file the second load reads another path than the first, so the lists
        // are compared only without one.
        if (row.dlcWho[0] == '\0') {
            EXPECT_EQ(second.seen, first.seen);
        }
        si->FreeIniFile();
    }
}

// The minimal model has no SWING_LEVEL, so the default is returned.
TEST_F(FileSetTest, SwingLevelDefaultsTo250) {
    si->LoadIniFile();
    EXPECT_EQ(si->GetSwingLevel(), 250);
}

TEST_F(FileSetTest, CustomerDlcAndColourMatrixWinAndMakeTheModelKeysOptional) {
    // This model has neither a DLC nor a ColorMatrix section. Without the customer's files that
    // would be fatal at 6283 and 6293.
    board.Write("/config/model/m.ini",
                "[IniVersion]\nVer = 1\n[panel]\nm_pPanelName = /config/panel/p.ini\n"
                "[board]\nm_pBoardName = /config/board.ini\n"
                "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n");
    board.Write("/Customer/DLC/DLC.ini", "[who]\nfile = customer dlc\n");
    board.Write("/Customer/ColorMatrix/ColorMatrix.ini", "[who]\nfile = customer matrix\n");
    si->LoadIniFile();
    EXPECT_STREQ(ini::GetString(si->m_pDlcIni, "who:file", ""), "customer dlc");
    EXPECT_STREQ(ini::GetString(si->m_pColorMatrixIni, "who:file", ""), "customer matrix");
}

// P:1 to P:3 each stand for one fixed panel file. P:4 has none, so the model's own panel is
// loaded, just as without FAC_BOOT.
TEST_F(FileSetTest, FactoryBootPanelReplacesTheModelsPanel) {
    struct Row {
        const char* cmdline;
        const char* panelFile;
    } rows[] = {
        {"console=ttyS0 FAC_BOOT=P:1; quiet\n", "/config/panel/PNL_FAC_1_1440x900.ini"},
        {"FAC_BOOT=P:2;\n", "/config/panel/PNL_FAC_2_1366x768.ini"},
        {"FAC_BOOT=X:1;P:3;\n", "/config/panel/PNL_FAC_3_1920x1080.ini"},
        {"FAC_BOOT=P:4;\n", "/config/panel/p.ini"},
        {"console=ttyS0 quiet\n", "/config/panel/p.ini"},
    };
    for (const Row& r : rows) {
        testsupport::WriteMinimalBoard(board);
        for (const char* fac :
             {"/config/panel/PNL_FAC_1_1440x900.ini", "/config/panel/PNL_FAC_2_1366x768.ini",
              "/config/panel/PNL_FAC_3_1920x1080.ini"})
            board.Write(fac, std::string("[panel]\nm_pPanelName = ") + fac + "\n");
        // Every panel file carries its own path as the panel name, so the value read back tells
        // which file was loaded.
        board.Write("/config/panel/p.ini", "[panel]\nm_pPanelName = /config/panel/p.ini\n");
        board.Write("/proc/cmdline", r.cmdline);
        si->LoadIniFile();
        EXPECT_STREQ(ini::GetString(si->m_pPanelIni, "panel:m_pPanelName", ""), r.panelFile)
            << r.cmdline;
        si->FreeIniFile();
    }
}

// The model has no panel section here, which is fatal at 6232 on a normal boot; with P:2 the key
// is not needed.
TEST_F(FileSetTest, FactoryPanelNeedsNoPanelKeyInTheModel) {
    board.Write(
        "/config/model/m.ini",
        "[board]\nm_pBoardName = /config/board.ini\n[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
        "[ColorMatrix]\nMatrixName = /config/ColorMatrix/ColorMatrix.ini\n"
        "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n");
    board.Write("/config/panel/PNL_FAC_2_1366x768.ini", "[panel]\nm_pPanelName = FAC2\n");
    board.Write("/proc/cmdline", "FAC_BOOT=P:2;\n");
    si->LoadIniFile();
    EXPECT_STREQ(ini::GetString(si->m_pPanelIni, "panel:m_pPanelName", ""), "FAC2");
}

// An identifier is two bytes, high byte first. The primary one is taken if it is not 0 and not
// over the maximum; otherwise the backup is read. If the backup is over the maximum too, as with 9
// and then 7 against 5, the identifier becomes 1.
TEST_F(FileSetTest, SelectionByProjectIdWithBackupAndFallback) {
    struct Row {
        const char* maxIndexLine;
        std::vector<uint8_t> primary;
        std::vector<uint8_t> backup;  // empty: must not be read
        U16 id;
    } rows[] = {
        {"MAX_MODEL_INDEX = 5\n", {0x00, 0x03}, {}, 3},
        {"MAX_MODEL_INDEX = 5\n", {0x00, 0x05}, {}, 5},
        {"MAX_MODEL_INDEX = 5\n", {0x00, 0x09}, {0x00, 0x04}, 4},
        {"MAX_MODEL_INDEX = 5\n", {0x00, 0x09}, {0x00, 0x07}, 1},
        // 0 is within the maximum and still sends us to the backup.
        {"MAX_MODEL_INDEX = 5\n", {0x00, 0x00}, {0x00, 0x02}, 2},
        // The high byte comes first: 0x0102 is 258, over 5.
        {"MAX_MODEL_INDEX = 5\n", {0x01, 0x02}, {0x00, 0x01}, 1},
        // Without a maximum (-1 as 16 bits) every identifier is taken.
        {"", {0x01, 0x02}, {}, 258},
        {"", {0xFF, 0xFE}, {}, 65534},
        // Flash never written reads 0xFFFF, the highest possible identifier.
        {"MAX_MODEL_INDEX = 65535\n", {0xFF, 0xFF}, {}, 65535},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.primary[0]) + "," + std::to_string(r.primary[1]));
        sdkstub::Reset();
        // Only the expected model is put on the board, so a wrong identifier would find no Model_
        // key and end in a fatal error.
        SelectById(r.maxIndexLine, {r.id});
        sdkstub::Config().flash[kPrimary] = r.primary;
        if (!r.backup.empty()) sdkstub::Config().flash[kBackup] = r.backup;
        si->LoadIniFile();
        EXPECT_EQ(si->m_u16ProjectId, r.id);
        // The [id] section proves that the model file belongs to the identifier, not just that the
        // number was worked out correctly.
        EXPECT_EQ(ini::GetInt(si->m_pModelIni, "id:n", -1), r.id);
        EXPECT_EQ(ReadsAt(kPrimary), 1);
        EXPECT_EQ(ReadsAt(kBackup), r.backup.empty() ? 0 : 1);
        si->FreeIniFile();
    }
}

// Two failures at each address leave the third attempt to succeed. The primary's 9 is over 5, so
// the backup is read as well, with three attempts of its own.
TEST_F(FileSetTest, FlashIsReadUpToThreeTimesPerAddress) {
    SelectById("MAX_MODEL_INDEX = 5\n", {2});
    sdkstub::Config().flash[kPrimary] = {0x00, 0x09};
    sdkstub::Config().flash[kBackup] = {0x00, 0x02};
    sdkstub::Config().flashFailures[kPrimary] = 2;
    sdkstub::Config().flashFailures[kBackup] = 2;
    si->LoadIniFile();
    EXPECT_EQ(si->m_u16ProjectId, 2);
    EXPECT_EQ(ReadsAt(kPrimary), 3);
    EXPECT_EQ(ReadsAt(kBackup), 3);
}

TEST_F(FileSetTest, FlashAndSelectionFailuresAreFatal) {
    struct Row {
        std::function<void()> arrange;
        int line;
    } rows[] = {
        {[] { sdkstub::Config().storagePresent = false; }, 6154},
        {[] { sdkstub::Config().flashFailures[kPrimary] = 3; }, 6167},
        {[] {
             sdkstub::Config().flash[kPrimary] = {0x00, 0x09};
             sdkstub::Config().flashFailures[kBackup] = 3;
         },
         6185},
        // A backup identifier of 0 stays 0, and there is no Model_0.
        {[] {
             // Unlike a backup over the maximum, which becomes 1, a backup of 0 is not replaced.
             sdkstub::Config().flash[kPrimary] = {0x00, 0x00};
             sdkstub::Config().flash[kBackup] = {0x00, 0x00};
         },
         6204},
        {[] {
             // 4 is within the maximum of 5 and is accepted, but only Model_1 and Model_2 are
             // listed.
             sdkstub::Config().flash[kPrimary] = {0x00, 0x04};
         },
         6204},
        {[this] {
             // Here the key Model_2 exists and its file does not, which gives 6206 instead of
             // 6204.
             sdkstub::Config().flash[kPrimary] = {0x00, 0x02};
             board.Remove("/config/model/m2.ini");
         },
         6206},
    };
    for (const Row& r : rows) {
        sdkstub::Reset();
        // Writes the models afresh for every row, since a row may remove one.
        SelectById("MAX_MODEL_INDEX = 5\n", {1, 2});
        EXPECT_FATAL(
            {
                r.arrange();
                si->LoadIniFile();
            },
            FatalLine(kLoadSig, r.line));
    }
}

TEST_F(FileSetTest, MissingFileOrKeyOfTheSetIsFatal) {
    const std::string model = board.Read("/config/model/m.ini");
    // Returns the model text without one line, erasing its line break too (hence size plus 1). It
    // throws if the line is not there; otherwise a changed minimal board would leave the model
    // whole and the row would test nothing.
    auto without = [&](const std::string& line) {
        std::string m = model;
        size_t at = m.find(line);
        if (at == std::string::npos) throw std::logic_error("no line " + line);
        return m.erase(at, line.size() + 1);
    };
    struct Row {
        std::function<void()> arrange;
        int line;
    } rows[] = {
        {[&] { board.Remove("/config/sys.ini"); }, 6130},
        {[&] { board.Write("/config/sys.ini", "[model]\n"); }, 6212},
        {[&] { board.Remove("/config/model/m.ini"); }, 6214},
        {[&] { board.Write("/config/model/m.ini", without("m_pPanelName = /config/panel/p.ini")); },
         6232},
        {[&] { board.Remove("/config/panel/p.ini"); }, 6269},
        {[&] { board.Write("/config/model/m.ini", without("m_pBoardName = /config/board.ini")); },
         6274},
        {[&] { board.Remove("/config/board.ini"); }, 6276},
        {[&] { board.Write("/config/model/m.ini", without("m_pDLCName = /config/DLC/DLC.ini")); },
         6283},
        {[&] { board.Remove("/config/DLC/DLC.ini"); }, 6285},
        {[&] {
             board.Write("/config/model/m.ini",
                         without("MatrixName = /config/ColorMatrix/ColorMatrix.ini"));
         },
         6293},
        {[&] { board.Remove("/config/ColorMatrix/ColorMatrix.ini"); }, 6295},
        {[&] {
             board.Write("/config/model/m.ini", without("m_pPcModeTable = /config/pcmode/pc.ini"));
         },
         6305},
        {[&] { board.Remove("/config/pcmode/pc.ini"); }, 6307},
        // A factory panel file that is not on the board.
        {[&] { board.Write("/proc/cmdline", "FAC_BOOT=P:3;\n"); }, 6269},
    };
    for (const Row& r : rows) {
        testsupport::WriteMinimalBoard(board);
        // Keeps a factory argument from replacing the panel in rows that do not ask for it.
        board.Remove("/proc/cmdline");
        EXPECT_FATAL(
            {
                r.arrange();
                si->LoadIniFile();
            },
            FatalLine(kLoadSig, r.line));
    }
}

// By name, GetModelName needs no project id. By id it builds on m_u16ProjectId, which the test
// sets itself because nothing here reads the flash.
TEST_F(FileSetTest, GetModelNameFollowsTheSelection) {
    char out[64];
    dictionary* byName = ini::Load("/config/sys.ini");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(si->GetModelName(byName, out, sizeof out), 1);
    EXPECT_STREQ(out, "/config/model/m.ini");
    iniparser_freedict(byName);

    SelectById("MAX_MODEL_INDEX = 5\n", {3});
    dictionary* byId = ini::Load("/config/sys.ini");
    ASSERT_NE(byId, nullptr);
    // Both values count as no identifier and are refused with their own message, before any model
    // name is reported empty.
    for (U16 unread : {0xFFFF, 0x0000}) {
        si->m_u16ProjectId = unread;
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->GetModelName(byId, out, sizeof out), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: The project id is wrong.\n");
    }
    si->m_u16ProjectId = 3;
    EXPECT_EQ(si->GetModelName(byId, out, sizeof out), 1);
    EXPECT_STREQ(out, "/config/model/m3.ini");
    // 4 is a usable identifier, but only Model_3 is listed, so the message is about the name.
    si->m_u16ProjectId = 4;
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->GetModelName(byId, out, sizeof out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: The model name is empty.\n");
    iniparser_freedict(byId);
}

TEST_F(FileSetTest, GetModelNameNeverWritesBeyondItsCapacity) {
    dictionary* sys = ini::Load("/config/sys.ini");
    ASSERT_NE(sys, nullptr);
    const std::string value = "/config/model/m.ini";  // 19 characters
    // The capacity includes the terminator: 8 leaves "/config", 19 loses the last letter, and 20
    // is the first to hold all 19 characters. A shortened name still returns 1.
    for (U16 capacity : {1, 8, 19, 20, 21}) {
        char buf[32];
        std::memset(buf, 'Z', sizeof buf);
        ASSERT_EQ(si->GetModelName(sys, buf, capacity), 1) << capacity;
        std::string want = value.substr(0, capacity - 1u);
        EXPECT_EQ(std::string(buf), want) << capacity;
        // Everything from the capacity on must still be filler, so a write even one byte too far
        // is caught.
        for (size_t i = capacity; i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], 'Z') << capacity << " " << i;
    }
    // With a capacity of 0 there is no room even for the terminator, so the call must return 0 and
    // leave the byte alone.
    char untouched = 'Z';
    EXPECT_EQ(si->GetModelName(sys, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'Z');
    iniparser_freedict(sys);
}

}  // namespace
