// Repairs act on evidence only: a file that could not be read is an error
// and nothing is copied over it; a backup is copied only when it passes and
// loads; a damaged file's bytes are kept beside its backup; a dry run
// changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardFileShim.h"
#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "SignedBoard.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using integritytest::Signed;
using testsupport::BoardTree;
using testsupport::DigestText;
using testsupport::FatalLine;
using testsupport::TreeDigest;

namespace {

// The signature goes into the expected fatal text through FatalLine, so it has to match what the
// program prints character for character, the class name and return type included.
const char kLoadSig[] = "void SystemInfo::LoadIniFile()";
const char kCheckSig[] = "VAPI_BOOL SystemInfo::CheckIniCS()";

// Files of the example board that have a backup.
struct SetFile {
    const char* name;
    const char* path;
    const char* backup;
    // Paired with kLoadSig in the expected fatal line. Every file has its own number, so the
    // number shows which load gave up.
    int loadLine;   // the load that fails
    // Paired with kCheckSig in the same way.
    int checkLine;  // the start-up check's step
};
const SetFile kModel = {"model", "/config/model/Customer_KR55.ini",
                        "/CustomerBackup/model/Customer_KR55.ini", 6214, 1023};
const SetFile kPanel = {"panel", "/config/panel/PNL_KR55_1920x1080.ini",
                        "/CustomerBackup/panel/PNL_KR55_1920x1080.ini", 6269, 1161};
const SetFile kSetFiles[] = {
    kModel,
    kPanel,
    {"DLC", "/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini", 6285, 1067},
    {"ColorMatrix", "/config/ColorMatrix/ColorMatrix.ini",
     "/CustomerBackup/ColorMatrix/ColorMatrix.ini", 6295, 1114},
    {"pcmode", "/config/pcmode/PcModeTimingTable.ini",
     "/CustomerBackup/pcmode/PcModeTimingTable.ini", 6307, 1212},
};

// Takes off the 12 bytes of trailer that Signed appends, so the text can be changed and signed
// again. The input must already carry a trailer. Text shorter than 12 bytes comes back whole,
// because the subtraction wraps to a huge length that substr cuts to the end of the string.
std::string Unsigned(const std::string& bytes) { return bytes.substr(0, bytes.size() - 12); }

// A signed file with a line more than its backup: tuned since.
std::string Tuned(const std::string& bytes) {
    // Signing again after the extra line keeps the file valid while its bytes differ from the
    // backup. A wrong restore would therefore lose the line and show in a digest or a comparison.
    return Signed(Unsigned(bytes) + "; tuned since the backup\n");
}

// Read whole, it does not parse: a section header loses its bracket.
std::string Unloadable(const std::string& bytes) {
    // Looks for the first header that follows a newline and changes its closing bracket, so
    // "\n[panel]" becomes "\n[panel}". A header on the very first line does not count, so the text
    // needs a later one. The length stays the same, but a trailer made for the old bytes no longer
    // fits; callers that want a valid trailer sign the result again.
    std::string out = bytes;
    out[out.find(']', out.find("\n["))] = '}';
    return out;
}

// Loads sys.ini and the model INI the check reads names from.
void LoadNames(SystemInfo* si) {
    // sys.ini has to come first, because the path of the model INI is read out of it.
    si->m_pSysIni = ini::Load("/config/sys.ini");
    si->m_pModelIni = ini::Load(ini::GetString(si->m_pSysIni, "model:gModelName", ""));
}

TEST(RepairEvidenceTest, AReadErrorIsFatalWithItsReasonAndNothingIsCopied) {
    // The shim is what makes an open or a read fail on demand. Without it the faults below would
    // not happen, so the test stops at once instead of going on.
    testsupport::WithBoardFileShim shim;
    ASSERT_TRUE(shim.Available()) << "SYSTEMINFO_BOARD_FILE_SHIM is not set";
    struct Fault {
        const char* spec;
        int err;
    };
    // Each spec ends in a colon and gets the file's path appended, as in
    // "read:EIO:/config/model/Customer_KR55.ini". The number beside it yields the reason expected
    // in the message.
    const Fault kFaults[] = {
        {"open:EMFILE:", EMFILE}, {"open:ENOMEM:", ENOMEM}, {"read:EIO:", EIO}};
    for (const SetFile& f : {kModel, kPanel}) {
        for (const Fault& fault : kFaults) {
            for (bool check : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + " " + fault.spec + (check ? " check" : " load"));
                sdkstub::Reset();
                BoardTree board;
                board.CopyExampleBoard();
                // The file is valid but newer than its backup. If a read error were taken for
                // damage, the backup would be copied over it and the digest would change.
                board.Write(f.path, Tuned(board.Read(f.path)));
                // Taken after the last write of the setup, so any later difference comes from the
                // code under test.
                const std::string before = TreeDigest(board.Root());
                const std::string reason = std::strerror(fault.err);
                // Both paths give the file and the system's reason. Only the check adds that
                // nothing is repaired, and each ends in its own signature and line.
                const std::string expected =
                    check ? f.path + (": " + reason) + "; nothing is repaired.\n" +
                                FatalLine(kCheckSig, f.checkLine)
                          : f.path + (": " + reason) + "\n" + FatalLine(kLoadSig, f.loadLine);
                // The names are loaded before the fault is armed. In the model rows LoadNames
                // reads the very file that is to fail, so arming first would break the setup
                // instead of the check. The digest printed at the fatal exit is compared with the
                // one taken before.
                EXPECT_FATAL(
                    {
                        SystemInfo* si = SystemInfo::GetInstance();
                        if (check) LoadNames(si);
                        testsupport::ArmReadFault(fault.spec + std::string(f.path));
                        testsupport::PrintTreeDigestAtFatal();
                        if (check)
                            si->CheckIniCS();
                        else
                            si->LoadIniFile();
                    },
                    expected + DigestText(before));
            }
        }
    }
}

// Each file is damaged so that the load wants its backup, and the backup is spoilt in one of four
// ways. The load must then stop with the matching reason and leave the tree as it was, the damaged
// file included.
TEST(RepairEvidenceTest, ABackupThatIsNoGoodCopyIsNotCopied) {
    testsupport::WithBoardFileShim shim;
    ASSERT_TRUE(shim.Available()) << "SYSTEMINFO_BOARD_FILE_SHIM is not set";
    enum class Backup { kSignedUnloadable, kFailsItsCheck, kMissing, kUnreadable };
    struct Row {
        Backup backup;
        const char* reason;
    };
    const Row kRows[] = {
        {Backup::kSignedUnloadable, "does not load"},
        {Backup::kFailsItsCheck, "fails its check"},
        {Backup::kMissing, "is missing"},
        {Backup::kUnreadable, "cannot be read (Input/output error)"},
    };
    for (const SetFile& f : kSetFiles) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(f.name) + " backup " + row.reason);
            sdkstub::Reset();
            BoardTree board;
            board.CopyExampleBoard();
            // Damaged without a new signature; the load turns to the backup because the file does
            // not parse.
            board.Write(f.path, Unloadable(board.Read(f.path)));
            const std::string backup = board.Read(f.backup);
            // Signed again after the damage, so the checksum passes and only an attempt to parse
            // the backup can reject it.
            if (row.backup == Backup::kSignedUnloadable)
                board.Write(f.backup, Signed(Unloadable(Unsigned(backup))));
            // One byte after the trailer makes the check fail although the text still parses, the
            // reverse of the case above.
            if (row.backup == Backup::kFailsItsCheck) board.Write(f.backup, backup + "x");
            if (row.backup == Backup::kMissing) board.Remove(f.backup);
            const std::string before = TreeDigest(board.Root());
            // The fault names the backup only, so the damaged file itself is still read and
            // judged. It is armed after the digest, which has to read the backup too.
            EXPECT_FATAL(
                {
                    if (row.backup == Backup::kUnreadable)
                        testsupport::ArmReadFault(std::string("read:EIO:") + f.backup);
                    testsupport::PrintTreeDigestAtFatal();
                    SystemInfo::GetInstance()->LoadIniFile();
                },
                f.backup + std::string(" ") + row.reason + ": nothing is restored.\n" +
                    FatalLine(kLoadSig, f.loadLine) + DigestText(before));
        }
    }
}

// What the start-up and the check replace, they keep: one copy per file
// beside its backup, replaced by the next.
TEST(RepairEvidenceTest, AReplacedFileIsKeptBesideItsBackup) {
    for (const SetFile& f : kSetFiles) {
        for (bool check : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (check ? " check" : " load"));
            sdkstub::Reset();
            BoardTree board;
            board.CopyExampleBoard();
            // These bytes are both the source of the restore and what the file must hold
            // afterwards.
            const std::string good = board.Read(f.backup);
            // The load restores what does not parse; the check what fails
            // its trailer (and still parses).
            const std::string first = check ? good + "x" : Unloadable(good);
            // Differs from the first damaged version, so finding it in the kept copy in the second
            // round proves that the older copy was replaced.
            const std::string second = check ? Tuned(good) + "y" : Unloadable(Tuned(good));
            // The full path as the message prints it; the board's own Read takes the path without
            // the root.
            const std::string kept = board.Path(f.backup) + ".damaged";
            for (const std::string& damaged : {first, second}) {
                board.Write(f.path, damaged);
                // Each round deletes the instance at its end and asks for a new one here, so
                // nothing parsed in the first round reaches the second.
                SystemInfo* si = SystemInfo::GetInstance();
                testing::internal::CaptureStdout();
                if (check) {
                    // In the model's round this parses the damaged file itself, which is why the
                    // check's damage must leave the text readable.
                    LoadNames(si);
                    EXPECT_EQ(si->CheckIniCS(), 1);
                } else {
                    si->LoadIniFile();
                }
                const std::string out = testing::internal::GetCapturedStdout();
                // The dictionaries are released before the object that holds them is deleted.
                si->FreeIniFile();
                delete si;
                EXPECT_EQ(board.Read(f.path), good);
                EXPECT_EQ(board.Read(f.backup), good);
                // The kept copy must equal the damaged bytes exactly, while the backup beside it
                // stays as it was.
                EXPECT_EQ(board.Read(std::string(f.backup) + ".damaged"), damaged);
                EXPECT_NE(
                    out.find(board.Path(f.path) + " " +
                             (check ? "fails its check" : "does not load") + ": restored from " +
                             board.Path(f.backup) + "; the damaged file is kept in " + kept + "\n"),
                    std::string::npos)
                    << out;
            }
        }
    }
}

// The check judges the bytes it reads: a file the set's load parsed and
// that was replaced since by signed bytes that do not parse is restored;
// a backup that is the same damaged bytes as its file is no good copy.
TEST(RepairEvidenceTest, TheCheckJudgesWhatItReadsNotWhatTheLoadRead) {
    for (const SetFile& f : kSetFiles) {
        for (bool backupToo : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (backupToo ? ", backup the same" : ""));
            sdkstub::Reset();
            BoardTree board;
            board.CopyExampleBoard();
            const std::string good = board.Read(f.path);
            // Signed after the damage, so the trailer is right and a check of the checksum alone
            // would accept the file.
            const std::string damaged = Signed(Unloadable(Unsigned(good)));
            SystemInfo* si = SystemInfo::GetInstance();
            // The names the check needs come from this load, so replacing the model INI afterwards
            // does not take them away.
            si->LoadIniFile();  // parses the good bytes
            board.Write(f.path, damaged);
            if (backupToo) {
                board.Write(f.backup, damaged);
                const std::string before = TreeDigest(board.Root());
                // File and backup now both pass their checksum and both fail to parse. No good
                // copy is left, so the check ends fatally and neither is changed.
                EXPECT_FATAL(
                    {
                        testsupport::PrintTreeDigestAtFatal();
                        si->CheckIniCS();
                    },
                    FatalLine(kCheckSig, f.checkLine) + DigestText(before));
            } else {
                testing::internal::CaptureStdout();
                EXPECT_EQ(si->CheckIniCS(), 1);
                const std::string out = testing::internal::GetCapturedStdout();
                EXPECT_EQ(board.Read(f.path), good);
                EXPECT_NE(out.find(board.Path(f.path) + " does not load: restored from " +
                                   board.Path(f.backup)),
                          std::string::npos)
                    << out;
            }
            // The load ran outside the fatal block, so its dictionaries are released here for both
            // branches.
            si->FreeIniFile();
            delete si;
        }
    }
}

// Under the writer's dry run the same start-up and check say what they would
// repair and leave every byte of the tree.
TEST(RepairEvidenceTest, ADryRunOnlySaysWhatWouldBeRepaired) {
    struct Row {
        const char* name;
        bool check;
        const char* file;
        // Null means that the file is removed instead of rewritten.
        std::string (*damage)(const std::string&);
        const char* said;
    };
    const Row kRows[] = {
        {"load", false, kPanel.path, Unloadable, "would restore"},
        {"check", true, kModel.path, [](const std::string& b) { return b + "x"; }, "would restore"},
        {"check, backup missing", true, kModel.backup, nullptr, "would back up"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        sdkstub::Reset();
        BoardTree board;
        board.CopyExampleBoard();
        if (row.damage != nullptr)
            board.Write(row.file, row.damage(board.Read(row.file)));
        else
            board.Remove(row.file);
        const std::string before = TreeDigest(board.Root());
        // Switched on only after the damage is in place and the digest is taken, and off again
        // before the results are judged, so the setting does not carry over into later tests.
        files::SetWriterDryRun(true);
        SystemInfo* si = SystemInfo::GetInstance();
        testing::internal::CaptureStdout();
        if (row.check) {
            LoadNames(si);
            EXPECT_EQ(si->CheckIniCS(), 1);
        } else {
            // This row goes through the whole start-up call instead of LoadIniFile alone.
            si->SetSystemInfo();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        files::SetWriterDryRun(false);
        si->FreeIniFile();
        delete si;
        EXPECT_EQ(TreeDigest(board.Root()), before);
        EXPECT_NE(out.find(std::string("the start-up ") + row.said), std::string::npos) << out;
    }
}

TEST(RepairEvidenceTest, ADryRunOnlySaysWhichTrailerWouldBeRefreshed) {
    BoardTree board;
    // Written without a trailer, so a refresh would have to change the file.
    board.Write("/config/DLC/DLC.ini", "[DLC]\nlevel = 1\n");
    files::SetWriterDryRun(true);
    SystemInfo* si = SystemInfo::GetInstance();
    testing::internal::CaptureStdout();
    // The dry run reports success although nothing is written. The comparisons below hold the file
    // to its old bytes and the output to this single message, which says "the set" where the
    // start-up's messages say "the start-up".
    EXPECT_EQ(si->iniparser_UpdateCS("/config/DLC/DLC.ini"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    files::SetWriterDryRun(false);
    delete si;
    EXPECT_EQ(board.Read("/config/DLC/DLC.ini"), "[DLC]\nlevel = 1\n");
    EXPECT_EQ(out,
              "the set would refresh the trailer of " + board.Path("/config/DLC/DLC.ini") + "\n");
}

}  // namespace
