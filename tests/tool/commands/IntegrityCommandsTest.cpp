// systeminfo check and systeminfo crc on a copy of the example board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"

namespace {

// Runs check and crc on a private copy of the example board and looks at the exit status, the
// printed lines and the files left behind. Damage spoils a file without touching its backup, so a
// following check has something to repair from. Steps within a test build on each other, because
// check and crc update change the tree. In these tests check ends with 0 when all is valid or
// repaired, 1 when a repair did not take, and 2 when it cannot go on.
class IntegrityCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so no test goes on without the
        // tool.
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
        board.CopyExampleBoard();
    }
    testsupport::CommandResult Tool(const std::vector<std::string>& args) {
        return testsupport::RunCommand(testsupport::ToolCommandLine(args));
    }
    // One byte added at the end is enough to make the file's check fail.
    void Damage(const std::string& path) const { board.Write(path, board.Read(path) + "x"); }
    testsupport::BoardTree board;
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
};

TEST_F(IntegrityCommandsTest, CheckReportsRepairsAndEndsFatallyWhenItCannot) {
    testsupport::CommandResult r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("all files and backups valid\n"), std::string::npos) << r.output;

    Damage(panel);
    board.Remove("/CustomerBackup/DLC/DLC.ini");
    r = Tool({"check", "--root", board.Root()});
    // Repairs that worked count as success, so the status is 0 although two files were wrong.
    EXPECT_EQ(r.status, 0) << r.output;
    // The two lines are one string, so their order is checked too: the missing DLC backup is made
    // before the panel is restored.
    EXPECT_NE(r.output.find("backed up /config/DLC/DLC.ini to /CustomerBackup/DLC/DLC.ini\n"
                            "restored " +
                            panel + " from /CustomerBackup/panel/PNL_KR55_1920x1080.ini\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(board.Read(panel), board.Read("/CustomerBackup/panel/PNL_KR55_1920x1080.ini"));

    Damage("/config/sys.ini");
    r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(testsupport::FatalLine("VAPI_BOOL SystemInfo::CheckIniCS()", 946)),
              std::string::npos)
        << r.output;
}

TEST_F(IntegrityCommandsTest, CheckExits1WhenARepairDidNotTake) {
    // No folder for the DLC copy: the copy command fails, and the shell's
    // status is not looked at.
    board.Remove("/CustomerBackup/DLC");
    Damage(panel);
    testsupport::CommandResult r = Tool({"check", "--root", board.Root()});
    // The failed copy gives status 1 but does not stop the run: the damaged panel is still
    // restored, as checked below.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("NOT backed up /config/DLC/DLC.ini to /CustomerBackup/DLC/DLC.ini"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("restored " + panel + " from"), std::string::npos) << r.output;
    EXPECT_FALSE(board.Exists("/CustomerBackup/DLC/DLC.ini"));
}

TEST_F(IntegrityCommandsTest, CheckWithSelectionByProjectIdFollowsTheSelectedModel) {
    // Model_2 names a DLC file of its own, damaged, with a valid copy.
    const std::string model = "/config/model/Customer_KR55.ini";
    // Replaces the whole line that starts with key. The newline before the key keeps a match to
    // the start of a line, and the count leaves the line's own newline in place. In "a\nkey =
    // 1\nb" the match is at 1 and the next newline at 9, so 9 - 1 - 1 = 7 characters go, which is
    // "key = 1".
    auto replaceLine = [](std::string text, const std::string& key, const std::string& line) {
        const size_t at = text.find("\n" + key);
        EXPECT_NE(at, std::string::npos) << key;
        return text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
    };
    std::string sys = board.Read("/config/sys.ini");
    sys = replaceLine(sys, "bEnabled", "bEnabled = 1");
    sys = replaceLine(sys, "Model_2", "Model_2 = /config/model/Customer_B.ini");
    board.Write("/config/sys.ini", sys);
    board.Write("/config/model/Customer_B.ini",
                replaceLine(board.Read(model), "m_pDLCName", "m_pDLCName = /config/DLC/DLC_B.ini"));
    board.Write("/config/DLC/DLC_B.ini", board.Read("/config/DLC/DLC.ini"));
    board.Write("/CustomerBackup/DLC/DLC_B.ini", board.Read("/config/DLC/DLC.ini"));
    // The edits above made the trailer of sys.ini wrong. Unsigned, it would end check fatally
    // before any model is chosen.
    ASSERT_EQ(Tool({"crc", "update", "--root", board.Root(), "/config/sys.ini"}).status, 0);
    Damage("/config/DLC/DLC_B.ini");

    // With the selection switched on, check cannot tell which model to follow without an id, and
    // asks for one.
    testsupport::CommandResult r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("give --project-id N"), std::string::npos) << r.output;
    // Model 1 does not name DLC_B.ini, so the damage there goes unseen and all is reported valid.
    // This run has to come before the one for id 2, which repairs the file.
    r = Tool({"check", "--root", board.Root(), "--project-id", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("all files and backups valid\n"), std::string::npos) << r.output;
    r = Tool({"check", "--root", board.Root(), "--project-id", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("restored /config/DLC/DLC_B.ini from /CustomerBackup/DLC/DLC_B.ini\n"),
              std::string::npos)
        << r.output;
}

TEST_F(IntegrityCommandsTest, CrcChecksAndSignsFilesWithExitStatus) {
    const std::string valid = board.Path(panel);
    const std::string plain = board.Write("/tmp/plain.ini", "[a]\nkey = value\n");
    const std::string tiny = board.Write("/tmp/tiny.ini", "[a]\n");
    // With no tree named at all, the tree is / and a board path this machine's.
    auto unrooted = [](const std::vector<std::string>& args) {
        return testsupport::RunCommand("env -u SYSTEMINFO_ROOT " +
                                       testsupport::ToolCommandLine(args));
    };

    testsupport::CommandResult r = unrooted({"crc", "check", valid});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, valid + ": valid\n");
    r = unrooted({"crc", "check", valid, plain});
    // One bad file is enough for status 1, yet each file gets its line.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, valid + ": valid\n" + plain + ": INVALID\n");

    r = unrooted({"crc", "update", plain});
    EXPECT_EQ(r.status, 0) << r.output;
    // 17 characters are the 4 of "[a]\n", the 12 of "key = value\n" and the "#" that opens the
    // trailer. The old text is kept and the trailer starts on a line of its own.
    EXPECT_EQ(board.Read("/tmp/plain.ini").substr(0, 17), "[a]\nkey = value\n#");
    EXPECT_EQ(unrooted({"crc", "check", plain}).status, 0);
    r = unrooted({"crc", "update", tiny});
    // A file this short is refused, and it must be left as it was.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(board.Read("/tmp/tiny.ini"), "[a]\n");

    // Board paths under --root.
    Damage(panel);
    EXPECT_EQ(Tool({"crc", "check", "--root", board.Root(), panel}).status, 1);
    // update signs the content it finds, the added byte included, so the check after it passes
    // with no restore in between.
    EXPECT_EQ(Tool({"crc", "update", "--root", board.Root(), panel}).status, 0);
    EXPECT_EQ(Tool({"crc", "check", "--root", board.Root(), panel}).status, 0);

    // Wrong usage gives 2, apart from the 1 of a bad file: no action, an unknown action, no file
    // named.
    EXPECT_EQ(Tool({"crc"}).status, 2);
    EXPECT_EQ(Tool({"crc", "verify", valid}).status, 2);
    EXPECT_EQ(Tool({"crc", "check"}).status, 2);
}

}  // namespace

namespace {

// crc check tells a file that is not there, or not a file, from one with a
// bad trailer; check names the file it could not repair.
TEST_F(IntegrityCommandsTest, CrcCheckAndCheckNameWhatIsWrong) {
    testsupport::SplitCommandResult crc = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"crc", "check", "--root", board.Root(), "/config/sys.ini",
                                      "/config/none.ini", "/config"}));
    // A missing file and a folder count as failures like a bad trailer, but each is named for what
    // it is.
    EXPECT_EQ(crc.status, 1);
    EXPECT_EQ(crc.out,
              "/config/sys.ini: valid\n/config/none.ini: missing\n/config: not a regular file\n");

    // An empty damaged list stands for the case that removes board.ini. In the other, the DLC file
    // and its backup are both spoiled, so there is no valid copy to restore from.
    const struct {
        const char* what;
        std::vector<std::string> damaged;
        std::string named;
    } cases[] = {
        {"board.ini missing", {}, "checking /config/board.ini\n"},
        {"DLC file and backup damaged",
         {"/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini"},
         "checking /config/DLC/DLC.ini (named by DLC:m_pDLCName in "
         "/config/model/Customer_KR55.ini:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a tree of its own, so the damage of one does not reach the next.
        testsupport::BoardTree tree;
        tree.CopyExampleBoard();
        if (c.damaged.empty()) tree.Remove("/config/board.ini");
        for (const std::string& f : c.damaged) tree.Write(f, tree.Read(f) + "x");
        testsupport::SplitCommandResult r = testsupport::RunCommandSplit(
            testsupport::ToolCommandLine({"check", "--root", tree.Root()}));
        EXPECT_EQ(r.status, 2);
        // The text stops before the assert's line number, so the two cases need not fail at the
        // same assert.
        EXPECT_NE(r.err.find("ASSERT FAIL: ./src/SystemInfo VAPI_BOOL SystemInfo::CheckIniCS() "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\nsysteminfo: the failing step was " + c.named), std::string::npos)
            << r.err;
    }
}

}  // namespace
