// The read-only commands leave every byte of the tree and say what the set
// would repair; set's warning run repairs nothing; set names an edit that
// another one replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BoardFileShim.h"
#include "ToolRun.h"
#include "Trailer.h"

using namespace tooltest;
using testsupport::TreeDigest;

namespace {

const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";
const char kPanelBackup[] = "/CustomerBackup/panel/PNL_KR55_1920x1080.ini";
const char kModel[] = "/config/model/Customer_KR55.ini";
const char kDlc[] = "/config/DLC/DLC.ini";

// Read whole, it does not parse: a section header loses its bracket.
std::string Unloadable(const std::string& bytes) {
    std::string out = bytes;
    out[out.find(']', out.find("\n["))] = '}';
    return out;
}

class ReadOnlyCommandsTest : public ToolTest {};

TEST_F(ReadOnlyCommandsTest, LeaveTheTreeAndSayWhatTheSetWouldRepair) {
    struct Damage {
        const char* name;
        const char* file;
        bool unloadable;  // else the trailer fails and the file still loads
    };
    const Damage kDamages[] = {{"panel does not load", kPanel, true},
                               {"model trailer invalid", kModel, false}};
    struct Command {
        std::vector<std::string> args;  // "ROOT" stands for the tree
        bool startUp;                   // runs the start-up, which would restore
    };
    const Command kCommands[] = {
        {{"run", "--root", "ROOT"}, true},
        {{"run", "--root", "ROOT", "--explain", "--json"}, true},
        {{"lint", "--root", "ROOT"}, true},
        {{"report", "--root", "ROOT"}, true},
        {{"diff", "ROOT", "ROOT"}, true},
        {{"param", "--root", "ROOT", "--type", "int", "lint:probe"}, true},
        {{"tuners", "--root", "ROOT"}, true},
        {{"show", "--root", "ROOT", kPanel}, false},
        {{"get", "--root", "ROOT", kPanel, "panel:m_pPanelName"}, false},
    };
    Root();
    for (const Damage& d : kDamages) {
        const std::string good = board_.Read(d.file);
        board_.Write(d.file, d.unloadable ? Unloadable(good) : good + "x");
        const std::string before = TreeDigest(board_.Root());
        for (const Command& c : kCommands) {
            std::vector<std::string> args = c.args;
            for (std::string& a : args)
                if (a == "ROOT") a = board_.Root();
            SCOPED_TRACE(std::string(d.name) + ": " + c.args[0] + " " + args.back());
            const SplitCommandResult r = Tool(args);
            EXPECT_EQ(TreeDigest(board_.Root()), before) << r.err;
            const std::string said = "the start-up would restore " + board_.Path(d.file) +
                                     " from " + board_.Path(kPanelBackup);
            if (d.unloadable && c.startUp)
                EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
            else
                EXPECT_EQ(r.err.find("the start-up would"), std::string::npos) << r.err;
        }
        board_.Write(d.file, good);
    }
}

// The start-up set runs after its edit only to warn: a DLC INI that does not
// load stays as it is, for the next start to restore.
TEST_F(ReadOnlyCommandsTest, SetsWarningRunRepairsNothing) {
    Root();
    board_.Write(kDlc, Unloadable(board_.Read(kDlc)));
    const std::string dlc = board_.Read(kDlc);
    const SplitCommandResult r = Tool({"set", "--root", Root(), "panel", "panel:u32DutyPWM", "77"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(board_.Read(kDlc), dlc);
    EXPECT_FALSE(board_.Exists("/CustomerBackup/DLC/DLC.ini.damaged"));
}

// Another edit of the same key lands right after set's own: set says its
// value was written and changed since, not that it was not written.
TEST_F(ReadOnlyCommandsTest, SetNamesAnEditReplacedByAnotherOne) {
    testsupport::WithBoardFileShim shim;
    ASSERT_TRUE(shim.Available()) << "SYSTEMINFO_BOARD_FILE_SHIM is not set";
    Root();
    struct Row {
        const char* other;  // the value the other edit writes, or null: none
        std::string out;
    };
    const Row kRows[] = {
        {"99", std::string(kPanel) +
                   ": panel:u32DutyPWM = \"77\" was written; another edit has changed it "
                   "since (now \"99\")\n"},
        {nullptr, std::string(kPanel) + ": panel:u32DutyPWM = \"77\", checksum trailer valid\n"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.other != nullptr ? row.other : "alone");
        if (row.other != nullptr) {
            setenv("SYSTEMINFO_AFTER_REPLACE", board_.Path(kPanel).c_str(), 1);
            setenv("SYSTEMINFO_AFTER_REPLACE_RUN",
                   testsupport::ToolCommandLine(
                       {"set", "-q", "--root", Root(), "panel", "panel:u32DutyPWM", row.other})
                       .append(" >/dev/null 2>&1")
                       .c_str(),
                   1);
        }
        const SplitCommandResult r =
            Tool({"set", "--root", Root(), "panel", "panel:u32DutyPWM", "77"});
        unsetenv("SYSTEMINFO_AFTER_REPLACE");
        unsetenv("SYSTEMINFO_AFTER_REPLACE_RUN");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, row.out) << r.err;
        EXPECT_EQ(r.err.find("was not written"), std::string::npos) << r.err;
        EXPECT_TRUE(trailer::Passes(board_.Read(kPanel)));
    }
}

}  // namespace
