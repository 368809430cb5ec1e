// systeminfo check and systeminfo crc on a copy of the example board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"

namespace {

// Inside single quotes the shell takes all characters literally except the quote itself, so that
// one closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class IntegrityCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test starts an empty
        // command.
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
        board.CopyExampleBoard();
    }
    testsupport::CommandResult Tool(const std::vector<std::string>& args) {
        std::string cmd;
        const char* emulator = std::getenv("SYSTEMINFO_TEST_EMULATOR");
        if (emulator != nullptr && emulator[0] != '\0') cmd = std::string(emulator) + " ";
        cmd += Quote(testsupport::ToolPath());
        for (const std::string& a : args) cmd += " " + Quote(a);
        return testsupport::RunCommand(cmd);
    }
    // One byte behind the checksum trailer is enough to make the file invalid.
    void Damage(const std::string& path) const { board.Write(path, board.Read(path) + "x"); }
    testsupport::BoardTree board;
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
};

TEST_F(IntegrityCommandsTest, CheckReportsRepairsAndEndsFatallyWhenItCannot) {
    testsupport::CommandResult r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("all files and backups valid\n"), std::string::npos) << r.output;

    // Two faults with opposite repairs: the panel file is restored from its backup, while the lost
    // DLC backup is made again from the file. The expected text also fixes their order, backups
    // first.
    Damage(panel);
    board.Remove("/CustomerBackup/DLC/DLC.ini");
    r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("backed up /config/DLC/DLC.ini to /CustomerBackup/DLC/DLC.ini\n"
                            "restored " +
                            panel + " from /CustomerBackup/panel/PNL_KR55_1920x1080.ini\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(board.Read(panel), board.Read("/CustomerBackup/panel/PNL_KR55_1920x1080.ini"));

    // A damaged sys.ini is not reported as a repair but ends the check on the fatal path, with
    // status 2.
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
    // The panel can still be repaired, which shows that one failed copy does not stop the other
    // repair, yet the status is 1.
    Damage(panel);
    testsupport::CommandResult r = Tool({"check", "--root", board.Root()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("NOT backed up /config/DLC/DLC.ini to /CustomerBackup/DLC/DLC.ini"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("restored " + panel + " from"), std::string::npos) << r.output;
    EXPECT_FALSE(board.Exists("/CustomerBackup/DLC/DLC.ini"));
}

TEST_F(IntegrityCommandsTest, CrcChecksAndSignsFilesWithExitStatus) {
    const std::string valid = board.Path(panel);
    const std::string plain = board.Write("/tmp/plain.ini", "[a]\nkey = value\n");
    const std::string tiny = board.Write("/tmp/tiny.ini", "[a]\n");

    testsupport::CommandResult r = Tool({"crc", "check", valid});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, valid + ": valid\n");
    r = Tool({"crc", "check", valid, plain});
    // One invalid file sets the status of the whole call, and the valid one is still listed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, valid + ": valid\n" + plain + ": INVALID\n");

    r = Tool({"crc", "update", plain});
    EXPECT_EQ(r.status, 0) << r.output;
    // The 17 characters are 4 for the section line, 12 for the key line and the # that begins the
    // trailer.
    EXPECT_EQ(board.Read("/tmp/plain.ini").substr(0, 17), "[a]\nkey = value\n#");
    EXPECT_EQ(Tool({"crc", "check", plain}).status, 0);
    r = Tool({"crc", "update", tiny});
    // The 4-byte file is refused, and its content must stay as it was.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(board.Read("/tmp/tiny.ini"), "[a]\n");

    // Board paths under --root.
    Damage(panel);
    EXPECT_EQ(Tool({"crc", "check", "--root", board.Root(), panel}).status, 1);
    EXPECT_EQ(Tool({"crc", "update", "--root", board.Root(), panel}).status, 0);
    EXPECT_EQ(Tool({"crc", "check", "--root", board.Root(), panel}).status, 0);

    // Wrong usage gives 2, apart from the 1 of an invalid file.
    EXPECT_EQ(Tool({"crc"}).status, 2);
    EXPECT_EQ(Tool({"crc", "verify", valid}).status, 2);
    EXPECT_EQ(Tool({"crc", "check"}).status, 2);
}

}  // namespace
