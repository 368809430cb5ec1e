/*
 * Drives SystemInfo's PQ update from a USB stick against a board tree of plain files, then checks
 * the files, the traced commands and the result. The fixture writes a signed set and a full stick,
 * puts scripts for mount and umount first on PATH, and hands its trace vector to the integrity
 * code. A test changes the stick, the set or a script first and calls the update afterwards. Some
 * tests call only the INI part or the path lookup, and the last one covers calls that end in a
 * fatal error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "SignedBoard.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

using integritytest::Signed;
using namespace std::string_literals;
using testsupport::FatalLine;

namespace {

// The order counts: the trace must show the copies in this order, and FilePathsBySelector takes it
// as the selector order. Selector 2 is Bandwidth_RegTable.bin and selector 10 is Sub_Ex_Text.bin.
const char* const kPQBins[] = {"Bandwidth_RegTable.bin", "Main.bin", "Main_Text.bin", "Main_Ex.bin",
                               "Main_Ex_Text.bin",       "Sub.bin",  "Sub_Text.bin",  "Sub_Ex.bin",
                               "Sub_Ex_Text.bin"};
const char* const kColorBins[] = {"Main_Color.bin", "Main_Color_Text.bin", "Sub_Color.bin",
                                  "Sub_Color_Text.bin"};

// The stick is the folder /stick of the board tree. Stand-ins for mount and
// umount come first on PATH: "mount DEV DIR" copies the stick into DIR when
// the folder exists, and the plain "mount" lists it as mounted until umount.
// Nothing is ever mounted for real.
class UsbUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
        integritytest::WriteSignedSet(board);
        for (const char* dir :
             {"/Customer", "/config/gamma", "/config/pq", "/config/CUSTOMER_PQ_BIN",
              "/CustomerBackup/DLC", "/CustomerBackup/ColorMatrix"})
            board.MakeDir(dir);
        WriteStick();
        InstallStandIns();
        integrity::SetCommandTraceForTest(&trace);
    }
    void TearDown() override {
        // The integrity code holds a pointer to a member of this fixture, so it has to be cleared
        // before the fixture goes away.
        integrity::SetCommandTraceForTest(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
        delete si;
    }

    // Each INI on the stick holds values of its own (7, 8 and the {9, n} channels), so that a test
    // can tell a value taken from the stick from one the set already had.
    void WriteStick() {
        board.Write("/stick/DLC.ini", "[DLC]\nlevel = 7\n");
        board.Write("/stick/ColorMatrix.ini", "[ColorMatrix]\nlevel = 8\n");
        board.Write("/stick/gamma0.ini",
                    "[gamma_table_0]\nparameter_r = {9, 1}\nparameter_g = {9, 2}\n"
                    "parameter_b = {9, 3}\n");
        board.Write("/stick/gamma_FullHD.bin", "gamma bytes");
        // The content of a binary is its own name, so a copy that lands under the wrong name shows
        // up when the file is read back.
        for (const char* name : kPQBins) board.Write(std::string("/stick/") + name, name);
        for (const char* name : kColorBins) board.Write(std::string("/stick/") + name, name);
    }
    void InstallStandIns() {
        // The script text starts right after the opening parenthesis because "#!" must be the
        // first two bytes of the file. The flag file stick-mounted is the whole mount state: it
        // appears only when the copy into the mount point succeeded, and the plain "mount" lists
        // the device only while it exists. A missing stick gives exit status 32, while other
        // forms, such as "-o remount,rw", are logged and succeed.
        board.Write("/bin-standin/mount", WithRoot(R"(#!/bin/sh
echo "mount $*" >> 'ROOT/standin.log'
if [ $# -eq 0 ]; then
  echo 'proc on /proc type proc (rw,nosuid)'
  [ -f 'ROOT/stick-mounted' ] && echo 'ROOT/dev/sda1 on ROOT/Customer/UpdatePQSetting type vfat (rw)'
  exit 0
fi
if [ "$1" = 'ROOT/dev/sda1' ]; then
  [ -d 'ROOT/stick' ] || { echo 'mount: special device does not exist' >&2; exit 32; }
  cp -r 'ROOT/stick/.' "$2/" && touch 'ROOT/stick-mounted'
fi
exit 0
)"));
        // Only the flag goes away here. The copied files stay in the mount point, so its
        // disappearance in a test proves that the update's own "rm -rf" ran.
        board.Write("/bin-standin/umount", WithRoot(R"(#!/bin/sh
echo "umount $*" >> 'ROOT/standin.log'
rm -f 'ROOT/stick-mounted'
)"));
        // A PATH search passes over files that are not executable, so without these modes it would
        // go on to the system's own mount and umount.
        chmod(board.Path("/bin-standin/mount").c_str(), 0755);
        chmod(board.Path("/bin-standin/umount").c_str(), 0755);
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (board.Path("/bin-standin") + ":" + oldPath).c_str(), 1);
    }

    // A stand-in script with each ROOT replaced by the board root.
    std::string WithRoot(std::string script) const {
        const std::string root = board.Root();
        // The search goes on behind the inserted text, not at its start. A board root that itself
        // contained "ROOT" would otherwise be replaced inside itself without end.
        for (size_t at = script.find("ROOT"); at != std::string::npos;
             at = script.find("ROOT", at + root.size()))
            script.replace(at, 4, root);
        return script;
    }
    std::string P(const std::string& boardPath) const { return board.Path(boardPath); }
    // A copy made in process through the one writer.
    std::string Cp(const std::string& from, const std::string& to) const {
        return "copy " + P(from) + " " + P(to);
    }
    // The two fallback texts keep a file that does not load apart from a key that is absent. The
    // value is copied into the string before the dictionary is freed, since the text found belongs
    // to the dictionary.
    std::string Value(const char* file, const char* key) const {
        dictionary* d = ini::Load(file);
        std::string v = d != nullptr ? ini::GetString(d, key, "<missing>") : "<no file>";
        if (d != nullptr) iniparser_freedict(d);
        return v;
    }
    // The commands an update begins with, whether or not a stick is there: the tests without a
    // stick and without /Customer expect them too. The grep over the mount list decides what
    // follows, because its log has a line only when the device is mounted.
    std::vector<std::string> Mounting() const {
        return {"mkdir " + P("/Customer/UpdatePQSetting"),
                "mount " + P("/dev/sda1") + " " + P("/Customer/UpdatePQSetting"),
                "mount | grep \"" + P("/dev/sda1") + "\" > " +
                    P("/Customer/UpdatePQSetting/updatePQ.log"),
                "mount -o remount,rw " + P("/config")};
    }

    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
    std::vector<std::string> trace;
    std::string oldPath;
};

// Comparing the whole trace fixes the order of the steps as well as their presence, so a step that
// is added, dropped or moved in the update has to be changed here too.
TEST_F(UsbUpdateTest, WithAStickEveryFileIsTakenOver) {
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);

    const std::string mp = "/Customer/UpdatePQSetting";
    std::vector<std::string> expected = Mounting();
    expected.push_back(Cp(mp + "/DLC.ini", "/config/DLC/DLC.ini"));
    // The backup is copied from the set's file, not from the stick. The set's file carries the
    // trailer by then, so the backup is a signed copy as well.
    expected.push_back(Cp("/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini"));
    expected.push_back(Cp(mp + "/ColorMatrix.ini", "/config/ColorMatrix/cm.ini"));
    expected.push_back(Cp("/config/ColorMatrix/cm.ini", "/CustomerBackup/ColorMatrix/cm.ini"));
    // The double slash belongs to the expected text: the trace is compared character by character,
    // although the file system reads "//" as "/".
    expected.push_back(Cp(mp + "/gamma_FullHD.bin", "/config/gamma//gamma_FullHD.bin"));
    for (const char* name : kPQBins)
        expected.push_back(Cp(mp + "/" + name, std::string("/config/pq//") + name));
    expected.push_back("sync");  // the model INI's bPQUseDefaultValue
    for (const char* name : kColorBins)
        expected.push_back(Cp(mp + "/" + name, std::string("/config/CUSTOMER_PQ_BIN//") + name));
    expected.push_back("sync");  // the three gamma channels, in one replacement
    // The order matters: the data is flushed while /config is still writable, the stick is
    // unmounted before its folder is deleted, and the read-only remount comes last.
    expected.insert(expected.end(), {"sync", "umount " + P(mp), "rm -rf " + P(mp),
                                     "mount -o remount,ro " + P("/config")});
    EXPECT_EQ(trace, expected);

    // Files and values taken over, each INI valid, the two copies backed up.
    EXPECT_EQ(Value("/config/DLC/DLC.ini", "DLC:level"), "7");
    EXPECT_EQ(Value("/config/ColorMatrix/cm.ini", "ColorMatrix:level"), "8");
    // The model and panel INIs are edited rather than copied, so their trailers must match the new
    // content too.
    for (const char* f : {"/config/DLC/DLC.ini", "/config/ColorMatrix/cm.ini",
                          "/config/model/m.ini", "/config/panel/A.ini"})
        EXPECT_EQ(si->iniparser_CheckCS(f), 1) << f;
    EXPECT_EQ(board.Read("/CustomerBackup/DLC/DLC.ini"), board.Read("/config/DLC/DLC.ini"));
    EXPECT_EQ(board.Read("/CustomerBackup/ColorMatrix/cm.ini"),
              board.Read("/config/ColorMatrix/cm.ini"));
    EXPECT_EQ(board.Read("/config/gamma/gamma_FullHD.bin"), "gamma bytes");
    for (const char* name : kPQBins) EXPECT_EQ(board.Read(std::string("/config/pq/") + name), name);
    for (const char* name : kColorBins)
        EXPECT_EQ(board.Read(std::string("/config/CUSTOMER_PQ_BIN/") + name), name);
    EXPECT_EQ(Value("/config/model/m.ini", "panel:bPQUseDefaultValue"), "0");
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_r"), "{9, 1}");
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_g"), "{9, 2}");
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_b"), "{9, 3}");
    EXPECT_FALSE(board.Exists(mp));
    // Both dictionaries are released by the end of the update, and the null pointers show that
    // nothing is left pointing at freed memory.
    EXPECT_EQ(si->m_pSysIni, nullptr);
    EXPECT_EQ(si->m_pModelIni, nullptr);
}

TEST_F(UsbUpdateTest, WithoutAStickNothingIsCopied) {
    board.Remove("/stick");
    const std::string dlc = board.Read("/config/DLC/DLC.ini");
    const std::string model = board.Read("/config/model/m.ini");
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 0);
    std::vector<std::string> expected = Mounting();
    expected.push_back("mount -o remount,ro " + P("/config"));
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(board.Read("/config/DLC/DLC.ini"), dlc);
    EXPECT_EQ(board.Read("/config/model/m.ini"), model);
    EXPECT_EQ(si->m_pModelIni, nullptr);
}

// Differs from the case without a stick in that the log does not exist at all, as the shell cannot
// create it in a missing folder. The update stops right after the opening commands but still
// releases its dictionaries.
TEST_F(UsbUpdateTest, WithoutAMountLogItReturnsAtOnce) {
    // No /Customer: the mount point cannot be made, nor the log written.
    board.Remove("/Customer");
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 0);
    EXPECT_EQ(trace, Mounting());  // no read-only remount either
    EXPECT_EQ(si->m_pSysIni, nullptr);
    EXPECT_EQ(si->m_pModelIni, nullptr);
}

// A file the stick lacks is no failure, so the result stays 1. The panel INI is compared byte for
// byte, which would also show a rewrite that only changed its layout.
TEST_F(UsbUpdateTest, StickWithoutGammaIniLeavesThePanelIni) {
    board.Remove("/stick/gamma0.ini");
    const std::string panel = board.Read("/config/panel/A.ini");
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);
    EXPECT_EQ(board.Read("/config/panel/A.ini"), panel);
    EXPECT_EQ(Value("/config/DLC/DLC.ini", "DLC:level"), "7");
    EXPECT_EQ(Value("/config/model/m.ini", "panel:bPQUseDefaultValue"), "0");
    for (const char* name : kPQBins) EXPECT_EQ(board.Read(std::string("/config/pq/") + name), name);
}

TEST_F(UsbUpdateTest, StickStillMountedAfterUmountIsNotDeleted) {
    // An umount that fails (the stick busy): rm -rf would delete the stick.
    board.Write("/bin-standin/umount", "#!/bin/sh\nexit 1\n");
    chmod(board.Path("/bin-standin/umount").c_str(), 0755);
    // The result speaks of the files taken over, so a failed umount does not lower it.
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);
    EXPECT_TRUE(board.Exists("/Customer/UpdatePQSetting/DLC.ini"));
    // A search with rfind from position 0 can match only at the start of the command, so it
    // returns 0 just for commands that begin with "rm -rf".
    for (const std::string& cmd : trace) EXPECT_NE(cmd.rfind("rm -rf", 0), 0u) << cmd;
}

// Gives the DLC file and the PQ folder names with shell characters in them. Read by a shell,
// either name would run "touch HACKED.ini"; treated as plain paths, they are just odd names that
// must work from the copy to the backup.
TEST_F(UsbUpdateTest, PathsFromTheModelIniCannotRunCommands) {
    const std::string dlc = "/config/DLC/x;touch HACKED.ini";
    const std::string folder = "/config/pq $(touch HACKED.ini)/";
    std::string model = board.Read("/config/model/m.ini");
    // The last 12 characters are cut off so that Signed works on the edited text alone; changing
    // the text under the old ending would leave the model INI failing its check.
    model = model.substr(0, model.size() - 12);
    // The counts are the lengths of the paths replaced: 19 for "/config/DLC/DLC.ini" and 11 for
    // "/config/pq/". The quotes keep the INI parser from taking the semicolon as the start of a
    // comment.
    model.replace(model.find("/config/DLC/DLC.ini"), 19, "\"" + dlc + "\"");
    model.replace(model.find("/config/pq/"), 11, "\"" + folder + "\"");
    board.Write("/config/model/m.ini", Signed(model));
    board.MakeDir(folder);
    board.Write(dlc, Signed("[DLC]\nlevel = 1\n"));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A touch with a relative name creates its file in the working directory. Moving to the board
    // root makes such a file appear as /HACKED.ini, where the check below looks, and the old
    // directory is restored before the checks.
    ASSERT_EQ(chdir(board.Root().c_str()), 0);

    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(Value(dlc.c_str(), "DLC:level"), "7");
    EXPECT_EQ(board.Read("/CustomerBackup/DLC/x;touch HACKED.ini"), board.Read(dlc));
    EXPECT_EQ(board.Read(folder + "Main.bin"), "Main.bin");
    EXPECT_FALSE(board.Exists("/HACKED.ini"));
    bool quoted = false;
    // One trace entry must equal the copy with the odd name whole, which shows that the path came
    // through in one piece and was not cut at the semicolon.
    for (const std::string& cmd : trace)
        quoted = quoted || cmd == Cp("/Customer/UpdatePQSetting/DLC.ini", dlc);
    EXPECT_TRUE(quoted);
}

// UpdatePQiniFiles works on files that are already in place and mounts nothing, so the test makes
// the mount point folder itself and puts only a gamma INI there.
TEST_F(UsbUpdateTest, IniPartAloneRefreshesTrailersBackupsAndGamma) {
    // Files already copied, without trailers.
    board.Write("/config/DLC/DLC.ini", "[DLC]\nlevel = 5\n");
    board.Write("/config/ColorMatrix/cm.ini", "[ColorMatrix]\nlevel = 6\n");
    board.MakeDir("/Customer/UpdatePQSetting");
    board.Write("/Customer/UpdatePQSetting/gamma0.ini", "[gamma_table_0]\nparameter_g = {4, 4}\n");
    si->UpdatePQiniFiles();
    for (const char* f : {"/config/DLC/DLC.ini", "/config/ColorMatrix/cm.ini",
                          "/config/model/m.ini", "/config/panel/A.ini"})
        EXPECT_EQ(si->iniparser_CheckCS(f), 1) << f;
    EXPECT_EQ(board.Read("/CustomerBackup/DLC/DLC.ini"), board.Read("/config/DLC/DLC.ini"));
    EXPECT_EQ(board.Read("/CustomerBackup/ColorMatrix/cm.ini"),
              board.Read("/config/ColorMatrix/cm.ini"));
    EXPECT_EQ(Value("/config/model/m.ini", "panel:bPQUseDefaultValue"), "0");
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_g"), "{4, 4}");
    // The stick gives only parameter_g, so parameter_r keeps the value the set had: a channel that
    // is absent does not erase the old one.
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_r"), "{0, 1}");
    // The gamma INI holds one channel: the other two are refused as null.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         Cp("/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini"),
                         Cp("/config/ColorMatrix/cm.ini", "/CustomerBackup/ColorMatrix/cm.ini"),
                         "sync", "sync", "sync"}));
    EXPECT_EQ(si->m_pModelIni, nullptr);
}

// A DLC or colour-matrix INI from the stick that does not load is not taken
// over: signed and backed up it would leave no good copy. The other files
// are, and the update says it did not take everything.
TEST_F(UsbUpdateTest, AStickIniThatDoesNotLoadIsRefused) {
    struct Row {
        const char* name;  // on the stick
        const char* file;
        const char* backup;
        const char* other;  // the other INI, still taken over
        const char* otherKey;
        const char* otherValue;
        std::string bytes;  // a syntax error; a NUL byte
    };
    // The second row needs the s suffix: a plain literal would end at the NUL byte, and the file
    // would lack the bytes after it.
    const Row kRows[] = {
        {"DLC.ini", "/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini",
         "/config/ColorMatrix/cm.ini", "ColorMatrix:level", "8", "[DLC\nlevel = 7\n"},
        {"ColorMatrix.ini", "/config/ColorMatrix/cm.ini", "/CustomerBackup/ColorMatrix/cm.ini",
         "/config/DLC/DLC.ini", "DLC:level", "7", "[ColorMatrix]\nlev\0el = 8\nx = 1\n"s},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // The set and the stick are written again for each row, because the row before has changed
        // the set and left a broken INI on the stick.
        integritytest::WriteSignedSet(board);
        WriteStick();
        board.Write(std::string("/stick/") + row.name, row.bytes);
        // The backup starts as a copy of the signed file, so the comparison after the update shows
        // that neither of the two was touched.
        board.Write(row.backup, board.Read(row.file));
        const std::string file = board.Read(row.file), backup = board.Read(row.backup);
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(board.Read(row.file), file);
        EXPECT_EQ(board.Read(row.backup), backup);
        const std::string refused = "ERROR: " + P("/Customer/UpdatePQSetting/") + row.name +
                                    " does not load: it is not taken over; " + P(row.file) +
                                    " and its backup stay as they are.\n";
        EXPECT_NE(out.find(refused), std::string::npos) << out;
        EXPECT_EQ(Value(row.other, row.otherKey), row.otherValue);
        EXPECT_EQ(Value("/config/model/m.ini", "panel:bPQUseDefaultValue"), "0");
        EXPECT_EQ(board.Read("/config/pq/Main.bin"), "Main.bin");
    }
}

// The stick's DLC and colour-matrix INIs reach the set signed: every bytes
// ever written there pass the check, so that no cut between the copy and
// the signing leaves a file the next start takes for damage.
TEST_F(UsbUpdateTest, StickIniIsWrittenSignedInOneReplacement) {
    // The listener captures nothing and reaches the local vector through this static pointer. It
    // is set on each run and must not be used once the vector is gone, which is why the listener
    // is removed right after the update.
    static std::vector<std::pair<std::string, std::string>>* writes;
    std::vector<std::pair<std::string, std::string>> seen;
    writes = &seen;
    files::SetWriteListener([](const std::string& real, const std::string& bytes) {
        writes->push_back({real, bytes});
    });
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);
    files::SetWriteListener(nullptr);
    int checked = 0;
    for (const auto& [real, bytes] : seen) {
        if (real != P("/config/DLC/DLC.ini") && real != P("/config/ColorMatrix/cm.ini")) continue;
        ++checked;
        EXPECT_TRUE(trailer::Passes(bytes)) << real << " written unsigned:\n" << bytes;
    }
    // One write for each of the two files. An unsigned copy followed by a signing would count
    // more, and a count of 0 would mean that the loop had checked nothing.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(Value("/config/DLC/DLC.ini", "DLC:level"), "7");
}

// The three channels go into the panel INI in one replacement: a cut
// between them would leave a table made of two.
TEST_F(UsbUpdateTest, GammaTableIsWrittenInOneReplacement) {
    static std::vector<std::string>* panelWrites;
    std::vector<std::string> seen;
    panelWrites = &seen;
    static std::string panelReal;
    // Assigned apart from the declaration, since a static is initialised only once while the board
    // root may differ when the test is repeated.
    panelReal = P("/config/panel/A.ini");
    files::SetWriteListener([](const std::string& real, const std::string& bytes) {
        if (real == panelReal) panelWrites->push_back(bytes);
    });
    EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1);
    files::SetWriteListener(nullptr);
    // An ASSERT, because the next line indexes the vector and must not run when it is empty. One
    // write for three channels is the rule under test.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], board.Read("/config/panel/A.ini"));
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_r"), "{9, 1}");
    EXPECT_EQ(Value("/config/panel/A.ini", "gamma_table_0:parameter_b"), "{9, 3}");
}

// The result is 1 only when every file the stick brings is taken over: a
// copy or an edit that did not land gives 0 (the rest is still taken), a
// file the stick lacks does not.
TEST_F(UsbUpdateTest, ResultSaysWhetherEveryFileTheStickBroughtLanded) {
    struct Row {
        const char* name;
        void (*prepare)(const testsupport::BoardTree&);
        VAPI_BOOL result;
        const char* says;  // on stdout, after the board root; "" for nothing to look for
    };
    const Row kRows[] = {
        {"a colour binary the set cannot take",
         [](const testsupport::BoardTree& b) {
             // A folder with the name of the target file makes this one copy fail, as a file
             // cannot replace a folder. The other colour binaries still land.
             b.MakeDir("/config/CUSTOMER_PQ_BIN/Sub_Color.bin");
         },
         0, ""},
        {"a PQ binary the stick lacks",
         [](const testsupport::BoardTree& b) { b.Remove("/stick/Main_Ex.bin"); }, 1, ""},
        {"the model INI damaged, its backup good",
         [](const testsupport::BoardTree& b) {
             // The backup is taken before the digit is changed, so it holds the good text.
             b.Write("/CustomerBackup/model/m.ini", b.Read("/config/model/m.ini"));
             std::string model = b.Read("/config/model/m.ini");
             // Offset 7 in "logo = 1" is the digit, which becomes "logo = 2". The text still
             // parses, so only the trailer can reveal the change.
             model[model.find("logo = 1") + 7] = '2';
             b.Write("/config/model/m.ini", model);
         },
         0, "/config/model/m.ini is damaged and not edited; the start-up check restores it.\n"},
        {"the panel INI damaged, its backup good",
         [](const testsupport::BoardTree& b) {
             b.Write("/CustomerBackup/panel/A.ini", b.Read("/config/panel/A.ini"));
             std::string panel = b.Read("/config/panel/A.ini");
             // Offset 13 in "Brightness = 50" is the 5, so the value becomes 60 and the old
             // trailer no longer fits.
             panel[panel.find("Brightness = 50") + 13] = '6';
             b.Write("/config/panel/A.ini", panel);
         },
         0, "/config/panel/A.ini is damaged and not edited; the start-up check restores it.\n"},
        {"a gamma INI on the stick that does not load",
         [](const testsupport::BoardTree& b) {
             b.Write("/stick/gamma0.ini", "[gamma_table_0\nparameter_r = {9, 1}\n");
         },
         0,
         "/Customer/UpdatePQSetting/gamma0.ini does not load: its gamma table is not taken "
         "over.\n"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        integritytest::WriteSignedSet(board);
        // The first row leaves a folder named Sub_Color.bin here, which would make the copy fail
        // in the later rows as well.
        board.Remove("/config/CUSTOMER_PQ_BIN");
        board.MakeDir("/config/CUSTOMER_PQ_BIN");
        board.Remove("/stick");
        WriteStick();
        row.prepare(board);
        testing::internal::CaptureStdout();
        const VAPI_BOOL result = si->UpdatePQParameterViaUsbKey();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, row.result) << out;
        if (row.says[0] != '\0') {
            EXPECT_NE(out.find(board.Root() + row.says), std::string::npos) << out;
        }
        // The rest is taken over all the same.
        EXPECT_EQ(Value("/config/DLC/DLC.ini", "DLC:level"), "7");
        EXPECT_EQ(board.Read("/config/CUSTOMER_PQ_BIN/Main_Color.bin"), "Main_Color.bin");
    }
}

// The INI part alone signs and backs up the set's own files; one that does
// not load is left, with its backup, for the start-up to restore.
TEST_F(UsbUpdateTest, IniPartLeavesAFileThatDoesNotLoad) {
    board.Write("/config/DLC/DLC.ini", "[DLC\nlevel = 5\n");
    // The backup holds level 1 under a valid trailer while the set's file is broken, so copying
    // one over the other would show at once. The colour-matrix file in the same call is still
    // signed and backed up.
    board.Write("/CustomerBackup/DLC/DLC.ini", Signed("[DLC]\nlevel = 1\n"));
    testing::internal::CaptureStdout();
    si->UpdatePQiniFiles();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(board.Read("/config/DLC/DLC.ini"), "[DLC\nlevel = 5\n");
    EXPECT_EQ(board.Read("/CustomerBackup/DLC/DLC.ini"), Signed("[DLC]\nlevel = 1\n"));
    EXPECT_NE(out.find("ERROR: " + P("/config/DLC/DLC.ini") +
                       " does not load: it is neither signed nor copied over its backup.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(board.Read("/CustomerBackup/ColorMatrix/cm.ini"),
              board.Read("/config/ColorMatrix/cm.ini"));
}

TEST_F(UsbUpdateTest, FilePathsBySelector) {
    const std::string bins = "/config/pq/";
    std::vector<std::string> expected = {"/config/DLC/DLC.ini", "/config/ColorMatrix/cm.ini"};
    for (const char* name : kPQBins) expected.push_back(bins + name);
    expected.push_back("/Customer/UpdatePQSetting/gamma0.ini");
    // Twelve selectors: 0 and 1 are the two INIs, 2 to 10 the nine PQ binaries and 11 the gamma
    // INI on the stick.
    for (int which = 0; which < 12; ++which) {
        char out[PQ_UPDATE_FILE_PATH_MAX] = {};
        EXPECT_EQ(si->GetUpdatePQFilePath(out, static_cast<EN_PQ_UPDATE_FILE>(which)), 1);
        EXPECT_EQ(out, expected[which]) << which;
    }
    // A selector out of range gives 0 and leaves the caller's buffer as it was, so the buffer must
    // not be read as a path without looking at the result.
    char out[PQ_UPDATE_FILE_PATH_MAX] = "untouched";
    EXPECT_EQ(si->GetUpdatePQFilePath(out, E_PQ_UPDATE_FILE_NUM), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(si->m_pSysIni, nullptr);
    EXPECT_EQ(si->m_pModelIni, nullptr);
}

// The cases follow the order in which the update needs things: the system INI, the model name in
// it, the model INI, and then the keys of the model INI.
TEST_F(UsbUpdateTest, MissingFilesAndKeysAreFatal) {
    const char kUsbSig[] = "VAPI_BOOL SystemInfo::UpdatePQParameterViaUsbKey()";
    EXPECT_FATAL(
        {
            board.Remove("/config/sys.ini");
            si->UpdatePQParameterViaUsbKey();
        },
        FatalLine(kUsbSig, 4470));
    EXPECT_FATAL(
        {
            board.Write("/config/sys.ini", "[model]\nx = 1\n");
            si->UpdatePQParameterViaUsbKey();
        },
        "ERROR: The model name is empty.\n" + FatalLine(kUsbSig, 4476));
    EXPECT_FATAL(
        {
            board.Remove("/config/model/m.ini");
            si->UpdatePQParameterViaUsbKey();
        },
        FatalLine(kUsbSig, 4479));
    EXPECT_FATAL(
        {
            board.Write("/config/model/m.ini", "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n");
            si->UpdatePQParameterViaUsbKey();
        },
        FatalLine(kUsbSig, 4488));
    EXPECT_FATAL(
        {
            board.Write("/config/model/m.ini", "[panel]\nx = 1\n");
            si->UpdatePQiniFiles();
        },
        FatalLine("void SystemInfo::UpdatePQiniFiles()", 4634));
    // The path asked for is present here, yet the call is fatal: the lookup needs more of the
    // model INI than the one path it returns.
    EXPECT_FATAL(
        {
            board.Write("/config/model/m.ini", "[DLC]\nm_pDLCName = /config/DLC/DLC.ini\n");
            char out[PQ_UPDATE_FILE_PATH_MAX];
            si->GetUpdatePQFilePath(out, E_PQ_UPDATE_DLC_INI);
        },
        FatalLine("VAPI_BOOL SystemInfo::GetUpdatePQFilePath(char*, EN_PQ_UPDATE_FILE)", 4694));
}

}  // namespace
