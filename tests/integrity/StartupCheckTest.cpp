/*
 * Runs the start-up check and the backup calls against a temporary board tree and compares the
 * copies they make, the files they leave and the fatal lines they print. The fixture writes a
 * signed set with matching backups; a test then damages or removes files, calls Load to parse
 * sys.ini and the model INI, and lets CheckIniCS find the other files through the names in the
 * model. Copies and syncs are recorded in a trace shared by the whole test, so loops clear it each
 * round. Load must follow the damage, and the dictionaries of one round are freed before the next
 * Load replaces them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

using integrity::Repair;
using testsupport::FatalLine;

namespace {

const char kCheckSig[] = "VAPI_BOOL SystemInfo::CheckIniCS()";
// The fatal line of a path without a folder comes from this method, even when CheckIniCS is the
// one that calls it.
const char kBackupSig[] =
    "VAPI_BOOL SystemInfo::CustomerBackupPathFilename(const char*, char*, int, int)";

// The checksum covers the text only and is appended behind it, so a single byte added later is
// enough to make the file fail.
std::string Signed(const std::string& text) {
    return text + trailer::Text(trailer::Checksum(text.data(), text.size()));
}

// A file of the set that has a backup copy.
struct BackedUp {
    const char* name;
    const char* path;
    const char* backup;
    // Line expected in the fatal text when neither the file nor its backup passes. It differs per
    // file and so tells which step stopped.
    int bothDamagedLine;
};
const BackedUp kBackedUp[] = {
    {"model", "/config/model/m.ini", "/CustomerBackup/model/m.ini", 1023},
    {"DLC", "/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini", 1067},
    {"ColorMatrix", "/config/ColorMatrix/cm.ini", "/CustomerBackup/ColorMatrix/cm.ini", 1114},
    {"panel", "/config/panel/A.ini", "/CustomerBackup/panel/A.ini", 1161},
    {"pcmode", "/config/pcmode/pc.ini", "/CustomerBackup/pcmode/pc.ini", 1212},
};

class StartupCheckTest : public ::testing::Test {
protected:
    // The trace is registered before a test can start a repair, so the first copy is already
    // recorded.
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
        integrity::SetCommandTraceForTest(&trace);
        WriteSet(modelText);
    }
    void TearDown() override {
        // The trace is a member of the fixture and goes away with it, so the pointer to it is
        // withdrawn first.
        integrity::SetCommandTraceForTest(nullptr);
        // Tests that loop free this dictionary themselves and set the pointer to null; the test
        // here keeps it from being freed twice.
        if (si->m_pSysIni != nullptr) iniparser_freedict(si->m_pSysIni);
        si->m_pSysIni = nullptr;
        delete si;
    }

    // A valid set with valid backups; the model INI's text is given.
    void WriteSet(const std::string& model) {
        board.Write("/config/sys.ini", Signed("[model]\ngModelName = /config/model/m.ini\n"));
        board.Write("/config/board.ini", Signed("[board]\nname = B1\n"));
        board.Write("/config/model/m.ini", Signed(model));
        board.Write("/CustomerBackup/model/m.ini", Signed(model));
        for (const BackedUp& f : kBackedUp) {
            // The model and its backup were written above with the caller's text, which the
            // generic text below would overwrite.
            if (std::string(f.name) == "model") continue;
            std::string text = std::string("[") + f.name + "]\nvalue = 1\n";
            board.Write(f.path, Signed(text));
            board.Write(f.backup, Signed(text));
        }
    }
    // Overwrites both pointers without freeing what they held, so a loop has to free them first. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void Load() {
        si->m_pSysIni = ini::Load("/config/sys.ini");
        si->m_pModelIni = ini::Load("/config/model/m.ini");
        ASSERT_NE(si->m_pSysIni, nullptr);
        ASSERT_NE(si->m_pModelIni, nullptr);
    }
    // A repair copy, made in process through the one writer.
    std::string Copy(const std::string& from, const std::string& to) const {
        // Builds the trace entry with full paths, source first, so a comparison also proves the
        // direction of the copy.
        return "copy " + board.Path(from) + " " + board.Path(to);
    }
    // The added byte pushes the trailer away from the end of the file, so the check fails. The
    // text still parses, which lets Load read a damaged sys.ini or model INI.
    void Damage(const std::string& path) const { board.Write(path, board.Read(path) + "x"); }

    // Names the other four files of the set. Tests replace a key or a path in a copy of this text
    // to make a name missing or unusual.
    const std::string modelText =
        "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n"
        "[ColorMatrix]\nMatrixName = /config/ColorMatrix/cm.ini\n"
        "[panel]\nm_pPanelName = /config/panel/A.ini\n"
        "[PcModeTable]\nm_pPcModeTable = /config/pcmode/pc.ini\n";
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
    std::vector<std::string> trace;
};

// The first argument says whether the file is valid, the second whether its backup is. One good
// copy replaces the bad one, and with none left the result is fatal.
TEST(RepairDecisionTest, FourCases) {
    EXPECT_EQ(integrity::DecideRepair(true, true), Repair::kNone);
    EXPECT_EQ(integrity::DecideRepair(false, true), Repair::kRestore);
    EXPECT_EQ(integrity::DecideRepair(true, false), Repair::kBackUp);
    EXPECT_EQ(integrity::DecideRepair(false, false), Repair::kFatal);
}

TEST_F(StartupCheckTest, AllValidRunsNothing) {
    Load();
    EXPECT_EQ(si->CheckIniCS(), 1);
    // The message is only evaluated when the expectation fails, so front() is not called on an
    // empty trace.
    EXPECT_TRUE(trace.empty()) << trace.front();
}

TEST_F(StartupCheckTest, RestoresDamagedFileFromBackup) {
    for (const BackedUp& f : kBackedUp) {
        SCOPED_TRACE(f.name);
        trace.clear();
        // The restore makes the file valid again, so each round starts with just one damaged file.
        Damage(f.path);
        Load();
        EXPECT_EQ(si->CheckIniCS(), 1);
        // The copy must be followed by a sync, and nothing else may run.
        EXPECT_EQ(trace, (std::vector<std::string>{Copy(f.backup, f.path), "sync"}));
        EXPECT_EQ(board.Read(f.path), board.Read(f.backup));
        // Asks the set's own check as well, which reads the restored file afresh.
        EXPECT_EQ(si->iniparser_CheckCS(f.path), 1);
        iniparser_freedict(si->m_pSysIni);
        iniparser_freedict(si->m_pModelIni);
        // Cleared after freeing, so neither TearDown nor the next round meets a dangling pointer.
        si->m_pSysIni = si->m_pModelIni = nullptr;
    }
}

// A backup that fails its check and one that does not exist are treated alike: the valid file is
// copied to the backup's place.
TEST_F(StartupCheckTest, BacksUpOverDamagedOrMissingBackup) {
    for (bool missing : {false, true}) {
        for (const BackedUp& f : kBackedUp) {
            SCOPED_TRACE(std::string(f.name) + (missing ? " missing" : " damaged"));
            trace.clear();
            if (missing)
                board.Remove(f.backup);
            else
                Damage(f.backup);
            Load();
            EXPECT_EQ(si->CheckIniCS(), 1);
            EXPECT_EQ(trace, (std::vector<std::string>{Copy(f.path, f.backup), "sync"}));
            EXPECT_EQ(board.Read(f.backup), board.Read(f.path));
            iniparser_freedict(si->m_pSysIni);
            iniparser_freedict(si->m_pModelIni);
            si->m_pSysIni = si->m_pModelIni = nullptr;
        }
    }
}

// One restore and one backup in a single check. A path left over from the first repair would show
// in the second trace entry, and each copy has its own sync.
TEST_F(StartupCheckTest, TwoRepairsEachWithTheirOwnPaths) {
    Damage("/config/DLC/DLC.ini");
    board.Remove("/CustomerBackup/panel/A.ini");
    Load();
    EXPECT_EQ(si->CheckIniCS(), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         Copy("/CustomerBackup/DLC/DLC.ini", "/config/DLC/DLC.ini"), "sync",
                         Copy("/config/panel/A.ini", "/CustomerBackup/panel/A.ini"), "sync"}));
}

// An edit lands on the copy's destination between the check and the copy
// and makes it valid: the repair leaves it, in either direction.
TEST_F(StartupCheckTest, DestinationMadeValidMeanwhileIsNotOverwritten) {
    // The hook is a lambda without captures, so what it needs is kept in static variables.
    static std::string g_destination, g_target, g_side;
    static int g_races;
    // Valid like the set's own files but with another value, so it can be told from both the
    // damaged bytes and the good copy.
    const std::string newer = Signed("[DLC]\nvalue = 2\n");
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "back up");
        // The round before left the newer text in the file, so the set is written afresh.
        WriteSet(modelText);
        const std::string destination =
            restore ? "/config/DLC/DLC.ini" : "/CustomerBackup/DLC/DLC.ini";
        Damage(destination);
        g_destination = destination;
        g_target = board.Path(destination);
        g_races = 0;
        // The new file is prepared in advance, so the hook needs only a rename to put it in place
        // whole.
        g_side = board.Write("/side.ini", newer);
        files::SetAtomicWriteRaceHookForTest([](const std::string& realPath) {
            // The path as the writer names it ends in the board path.
            const size_t n = g_destination.size();
            // The length is compared first, because the subtraction would wrap for a shorter path.
            // The counter comes last and so rises only for the destination. The first match sees 0
            // and performs the rename; a second sees 1 and returns, since the side file has
            // already been moved.
            if (realPath.size() < n ||
                realPath.compare(realPath.size() - n, n, g_destination) != 0 || g_races++ > 0)
                return;
            std::rename(g_side.c_str(), g_target.c_str());
        });
        Load();
        EXPECT_EQ(si->CheckIniCS(), 1);
        // Removed before the next round writes its set, so that those writes do not set off the
        // race.
        files::SetAtomicWriteRaceHookForTest(nullptr);
        EXPECT_GE(g_races, 1);  // the edit did land in between
        EXPECT_EQ(board.Read(destination), newer);
        iniparser_freedict(si->m_pSysIni);
        iniparser_freedict(si->m_pModelIni);
        si->m_pSysIni = si->m_pModelIni = nullptr;
    }
}

TEST_F(StartupCheckTest, BothDamagedIsFatal) {
    for (const BackedUp& f : kBackedUp) {
        std::string expected = FatalLine(kCheckSig, f.bothDamagedLine);
        // This step prints the file's name before it gives up, so its expected text has one line
        // more.
        if (std::string(f.name) == "ColorMatrix")
            expected = "pClrCorrectFullName = /config/ColorMatrix/cm.ini\n" + expected;
        EXPECT_FATAL(
            {
                Damage(f.path);
                Damage(f.backup);
                Load();
                si->CheckIniCS();
            },
            expected);
    }
}

TEST_F(StartupCheckTest, SysIniAndBoardIniHaveNoBackup) {
    EXPECT_FATAL(
        {
            Damage("/config/sys.ini");
            Load();
            si->CheckIniCS();
        },
        FatalLine(kCheckSig, 946));
    // board.ini has its own step after sys.ini, with another line number.
    EXPECT_FATAL(
        {
            Damage("/config/board.ini");
            Load();
            si->CheckIniCS();
        },
        FatalLine(kCheckSig, 974));
    // Whatever the backup tree holds, sys.ini is checked first.
    EXPECT_FATAL(
        {
            Damage("/config/sys.ini");
            Damage("/config/model/m.ini");
            Load();
            si->CheckIniCS();
        },
        FatalLine(kCheckSig, 946));
}

TEST_F(StartupCheckTest, MissingNamesAreFatal) {
    // sys.ini is validly signed but lacks gModelName, so the empty name is what stops the check,
    // not the checksum.
    EXPECT_FATAL(
        {
            board.Write("/config/sys.ini", Signed("[model]\nother = 1\n"));
            Load();
            si->CheckIniCS();
        },
        "ERROR: The model name is empty.\n" + FatalLine(kCheckSig, 987));
    struct Row {
        const char* key;
        int line;
    } rows[] = {{"m_pDLCName", 1031},
                {"MatrixName", 1077},
                {"m_pPanelName", 1125},
                {"m_pPcModeTable", 1175}};
    for (const Row& r : rows) {
        EXPECT_FATAL(
            {
                std::string model = modelText;
                model.replace(model.find(r.key), std::string(r.key).size(), "unrelated");
                WriteSet(model);
                Load();
                si->CheckIniCS();
            },
            FatalLine(kCheckSig, r.line));
    }
    // The name has no slash, so no base name can be split off, and the fatal line comes from the
    // path builder instead of CheckIniCS.
    EXPECT_FATAL(
        {
            WriteSet("[DLC]\nm_pDLCName = DLC.ini\n");
            Load();
            si->CheckIniCS();
        },
        FatalLine(kBackupSig, 834));
}

TEST_F(StartupCheckTest, PathsFromIniFilesCannotRunCommands) {
    // Each name would create HACKED.ini if it reached a shell without quotes: through a semicolon,
    // a command substitution, backticks or a double ampersand.
    const char* names[] = {"x;touch HACKED.ini", "a b'$(touch HACKED.ini)'.ini",
                           "`touch HACKED.ini`.ini", "--x&&touch HACKED.ini"};
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The commands in the names use a relative path, so working in the board's root puts anything
    // they create where the test looks.
    ASSERT_EQ(chdir(board.Root().c_str()), 0);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        trace.clear();
        std::string panel = std::string("/config/panel/") + name;
        std::string backup = std::string("/CustomerBackup/panel/") + name;
        std::string model = modelText;
        // 19 is the length of "/config/panel/A.ini". The new path is put in double quotes so that
        // the INI parser does not cut it at a semicolon or a space.
        model.replace(model.find("/config/panel/A.ini"), 19, "\"" + panel + "\"");
        WriteSet(model);
        // Only the file is written. Its backup is missing, which makes the check copy a path with
        // the odd name.
        board.Write(panel, Signed("[panel]\nvalue = 2\n"));
        Load();
        // If the parser had changed the name, the rest would prove nothing, so the test stops
        // here.
        ASSERT_STREQ(ini::GetString(si->m_pModelIni, "panel:m_pPanelName", ""), panel.c_str());
        EXPECT_EQ(si->CheckIniCS(), 1);
        // Two entries, the copy and its sync; the size is asserted before the first is read.
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[0], Copy(panel, backup));
        EXPECT_EQ(board.Read(backup), board.Read(panel));
        EXPECT_FALSE(board.Exists("/HACKED.ini"));
        EXPECT_FALSE(board.Exists("/config/panel/HACKED.ini"));
        iniparser_freedict(si->m_pSysIni);
        iniparser_freedict(si->m_pModelIni);
        si->m_pSysIni = si->m_pModelIni = nullptr;
    }
    // Goes back to the old working directory, so later tests do not run from inside this board.
    ASSERT_EQ(chdir(cwd), 0);
}

// Plain names pass through unchanged, while a space brings single quotes around the whole path. A
// single quote inside closes the quoting, is added with a backslash and opens it again, so it's
// becomes it'\''s. Empty text becomes a pair of quotes, so it still counts as an argument.
TEST(ShellQuoteTest, PlainPathsStayAsTheyAre) {
    EXPECT_EQ(integrity::ShellQuote("/config/panel/PNL_A-1.2,x+y@z%=.ini"),
              "/config/panel/PNL_A-1.2,x+y@z%=.ini");
    EXPECT_EQ(integrity::ShellQuote("/config/a b.ini"), "'/config/a b.ini'");
    EXPECT_EQ(integrity::ShellQuote("/config/it's.ini"), "'/config/it'\\''s.ini'");
    EXPECT_EQ(integrity::ShellQuote(""), "''");
}

// An own name for the backup path tests; they use the same fixture.
class BackupPathTest : public StartupCheckTest {};

TEST_F(BackupPathTest, FolderByKindThenBaseName) {
    struct Row {
        int kind;
        // The input lies in the panel folder in every row, so the folder in the result comes from
        // the kind and not from the path. Kinds 0 and 6, just outside 1 to 5, get no folder.
        const char* expected;
    } rows[] = {{1, "/CustomerBackup/model/A.ini"},  {2, "/CustomerBackup/panel/A.ini"},
                {3, "/CustomerBackup/DLC/A.ini"},    {4, "/CustomerBackup/ColorMatrix/A.ini"},
                {5, "/CustomerBackup/pcmode/A.ini"}, {0, "/CustomerBackup/A.ini"},
                {6, "/CustomerBackup/A.ini"}};
    for (const Row& r : rows) {
        char out[255] = {};
        EXPECT_EQ(si->CustomerBackupPathFilename("/config/panel/A.ini", out, 255, r.kind), 1);
        EXPECT_STREQ(out, r.expected) << r.kind;
    }
    // The filler shows which bytes a call wrote. With the size given as 27 there is no room for
    // the terminating zero: the call returns 0, leaves an empty string and does not touch the last
    // byte, out[27].
    char out[28];
    std::memset(out, 'z', sizeof out);
    // "/CustomerBackup/panel/A.ini" is 27 characters: 28 bytes fit, 27 do not.
    EXPECT_EQ(si->CustomerBackupPathFilename("/config/panel/A.ini", out, 28, 2), 1);
    EXPECT_STREQ(out, "/CustomerBackup/panel/A.ini");
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(si->CustomerBackupPathFilename("/config/panel/A.ini", out, 27, 2), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[27], 'z');
    // A null path or buffer gives 0, while a path without a slash is fatal.
    EXPECT_EQ(si->CustomerBackupPathFilename(nullptr, out, 28, 2), 0);
    EXPECT_EQ(si->CustomerBackupPathFilename("/config/a.ini", nullptr, 28, 2), 0);
    EXPECT_FATAL(si->CustomerBackupPathFilename("A.ini", out, 28, 2), FatalLine(kBackupSig, 834));
}

TEST_F(BackupPathTest, UpdateAndBackUpRefusesACommandThatWouldOverflow) {
    // Backup "/CustomerBackup/panel/" (22) + name, path "/config/p/" (10) or
    // "/config/pa/" (11) + name: with a 107-character name the two lengths
    // sum to 246 (copied) and 247 (refused).
    std::string name(103, 'n');
    // 103 letters and the 4 of ".ini" make 107, so the backup path has 129 characters and the
    // file's path 117 or 118.
    name += ".ini";
    for (const char* dir : {"/config/p/", "/config/pa/"}) {
        std::string path = dir + name;
        std::string backup = "/CustomerBackup/panel/" + name;
        board.Write(path, "[panel]\nvalue = 3\n");
        board.MakeDir("/CustomerBackup/panel");
        // Both rounds use the same backup path, so the copy made in the first would still be there
        // when the second expects none.
        board.Remove(backup);
        trace.clear();
        bool fits = path.size() + backup.size() == 246;
        testing::internal::CaptureStdout();
        VAPI_BOOL result = si->UpdateCSandBackupIni(path.c_str(), 2);
        // The message may still sit in the C library's buffer and has to be written out before the
        // capture is read.
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // Holds in both rounds: the trailer is refreshed even when the copy is then refused.
        EXPECT_EQ(si->iniparser_CheckCS(path.c_str()), 1) << dir;
        if (fits) {
            EXPECT_EQ(result, 1);
            // A single copy without the sync that follows the repairs of CheckIniCS.
            EXPECT_EQ(trace, std::vector<std::string>{Copy(path, backup)});
            EXPECT_EQ(board.Read(backup), board.Read(path));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, "pCmdstr[] will overflow!!!\n");
            EXPECT_TRUE(trace.empty());
            EXPECT_FALSE(board.Exists(backup));
        }
    }
}

// A file whose trailer cannot be refreshed would fail its check: copied over
// a good backup it would leave the set no copy that starts.
TEST_F(BackupPathTest, UpdateAndBackUpLeavesTheBackupWhenTheTrailerCannotBeRefreshed) {
    const std::string path = "/config/panel/A.ini", backup = "/CustomerBackup/panel/A.ini";
    struct Row {
        // The first text is only 10 bytes long.
        const char* name;
        const char* file;  // null: missing
    } rows[] = {{"too short for a trailer", "[a]\nb = 1\n"}, {"missing", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        board.Remove(path);
        if (row.file != nullptr) board.Write(path, row.file);
        // A valid backup is put in place for each row, so any copy over it would show.
        board.Write(backup, Signed("[panel]\nvalue = 3\n"));
        trace.clear();
        testing::internal::CaptureStdout();
        const VAPI_BOOL result = si->UpdateCSandBackupIni(path.c_str(), 2);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        // The backup must keep its old bytes, the trace must stay empty and the message must name
        // both paths.
        EXPECT_EQ(board.Read(backup), Signed("[panel]\nvalue = 3\n"));
        EXPECT_TRUE(trace.empty());
        EXPECT_EQ(out, "ERROR: the trailer of " + board.Path(path) +
                           " cannot be refreshed; it is not copied over " + board.Path(backup) +
                           ".\n");
    }
}

// "customerSettings" matches by its beginning and "Customer" in spite of its capital. "custom" is
// too short, and a key called customer inside another section does not count.
TEST_F(BackupPathTest, CustomerSectionByItsFirstEightLetters) {
    struct Row {
        const char* model;
        VAPI_BOOL found;
    } rows[] = {
        {"[panel]\nx = 1\n[customerSettings]\ny = 2\n", 1},
        {"[Customer]\n", 1},
        {"[custom]\nx = 1\n[panel]\ncustomer = 1\n", 0},
    };
    for (const Row& r : rows) {
        // Written without a trailer and without calling Load: the method finds the model through
        // sys.ini by itself and does not ask for a checksum.
        board.Write("/config/model/m.ini", r.model);
        EXPECT_EQ(si->CheckIniCustomerSectionExist(), r.found) << r.model;
    }
    const char kSig[] = "VAPI_BOOL SystemInfo::CheckIniCustomerSectionExist()";
    EXPECT_FATAL(
        {
            board.Remove("/config/model/m.ini");
            si->CheckIniCustomerSectionExist();
        },
        FatalLine(kSig, 4406));
    // Without sys.ini the path of the model cannot be found, which stops the method at an earlier
    // line than a missing model does.
    EXPECT_FATAL(
        {
            board.Remove("/config/sys.ini");
            si->CheckIniCustomerSectionExist();
        },
        FatalLine(kSig, 4401));
}

}  // namespace
