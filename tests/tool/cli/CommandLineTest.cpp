// The command line every command shares: usage errors, help, the model
// index range, -q and "--".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "FatalTest.h"
#include "ToolRun.h"

using namespace tooltest;

namespace {

// Runs the tool with argument lists and compares exit status, standard output and standard error,
// which are captured apart. Wrong usage must give status 2, an empty standard output and a reason
// followed by the usage text, while good input gives status 0. Tests that could change a board
// pass the tree from Root(), and the last one edits that tree between runs, so the order of its
// steps matters.
TEST_F(ToolTest, UsageErrorsGiveReasonUsageAndStatus2) {
    // A copy: were a usage check of set to slip, set would write the tree.
    const std::string dir = Root();
    // Each row has a fault of its own: no command, an unknown one, an option without its value, a
    // value out of range, too few or too many operands, or a path that is not a board tree. `diff`
    // appears with one tree, with three, and with a plain file in place of the second.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"run", "--bogus"},
        {"run", "--root"},
        {"run", "extra"},
        {"run", "--root", dir, "--project-id", "70000"},
        {"run", "--root", dir, "--dtv", "DVBX"},
        {"run", "--root", dir, "--route", "1"},
        {"run", "--root", dir, "--route", "1=DVBX"},
        {"diff", dir},
        {"diff", dir, dir, dir},
        {"run", "--root", "/nonexistent/board"},
        {"check", "--root", "/nonexistent/board"},
        {"crc", "check", "--root", "/nonexistent/board", "/config/sys.ini"},
        {"set", "--root"},
        {"diff", dir, "/nonexistent/board"},
        {"diff", dir, dir + "/config/sys.ini"},
        {"diff", "--root", dir, dir, dir},
        {"tuners", "--root", dir, "--want", "ATV"},
        {"tuners", "--root", dir, "--want", "dvbt"},
        {"set", "--root", dir},
        {"set", "--root", dir, "colour", "a:b", "1"},
        {"set", "--root", dir, "panel", "panel:x"},
        {"set", "--root", dir, "panel", "nosection", "1"},
        {"set", "--root", dir, "model-name"},
    };
    for (const auto& args : cases) {
        // Builds the full command line for the trace, so a failure names the row that caused it.
        std::string shown;
        for (const std::string& a : args) shown += " " + a;
        SCOPED_TRACE("systeminfo" + shown);
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: systeminfo"), std::string::npos) << r.err;
        // The reason comes first, on one line.
        EXPECT_NE(r.err.find("\n"), 0u);
    }
}

TEST_F(ToolTest, EveryCommandHasHelp) {
    SplitCommandResult all = Tool({"--help"});
    ASSERT_EQ(all.status, 0);
    std::vector<std::string> names;
    // The 10 is the length of "commands:\n", so reading starts at the first command's line and
    // stops at the first blank one.
    std::istringstream in(all.out.substr(all.out.find("commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // Without a lower bound, a list that failed to parse would leave the loop below with nothing
    // to check and the test would pass.
    ASSERT_GE(names.size(), 3u) << all.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SplitCommandResult r = Tool({name, "--help"});
        EXPECT_EQ(r.status, 0);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.out.rfind("usage: systeminfo " + name, 0), 0u) << r.out;
    }
}

// The identifier the set holds after start-up is 1 to 65534: the ends and a
// word are usage errors, before anything reads the tree.
TEST_F(ToolTest, ModelIndexOutsideItsRangeIsAUsageError) {
    // A copy: were the range check to slip, set would write the tree.
    const std::string dir = Root();
    for (const char* command : {"check", "set"}) {
        // One below the range, one above it, and a word that is no number.
        for (const char* id : {"0", "65535", "abc"}) {
            SCOPED_TRACE(std::string(command) + " --project-id " + id);
            std::vector<std::string> args = {command, "--root", dir, "--project-id", id};
            // `set` gets its other operands as well, so the identifier is the only thing wrong
            // with the call.
            if (std::string(command) == "set") args.insert(args.end(), {"model-name", "/x.ini"});
            SplitCommandResult r = Tool(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            // The prefix pins the command's own name in both the reason and the usage line, and
            // leaves the rest of the usage text free to change.
            EXPECT_EQ(r.err.rfind(std::string("systeminfo ") + command +
                                      ": --project-id needs a number from 1 to 65534, not '" + id +
                                      "'\nusage: systeminfo " + command,
                                  0),
                      0u)
                << r.err;
        }
    }
    // The range's own ends are taken.
    for (const char* id : {"1", "65534"}) {
        SplitCommandResult ok = Tool({"check", "--root", Root(), "--project-id", id});
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_EQ(ok.out, "all files and backups valid\n");
    }
}

TEST_F(ToolTest, QuietKeepsOnlyTheFatalLinesAndDoubleDashEndsTheOptions) {
    const std::string example = testsupport::ExampleBoardDir();
    SplitCommandResult loud = Tool({"run", "--root", example});
    SplitCommandResult quiet = Tool({"run", "-q", "-r", example});
    EXPECT_EQ(quiet.status, 0);
    // The loud run has to write something here, or the empty output of the quiet run would prove
    // nothing.
    EXPECT_NE(loud.err, "");
    EXPECT_EQ(quiet.err, "");
    // Quiet affects standard error alone; the result on standard output stays the same.
    EXPECT_EQ(quiet.out, loud.out);

    Root();
    // Takes out a key the start-up needs, to force a fatal stop. The later Root() call must hand
    // back this edited tree, as the expected message about the missing key shows.
    RemoveLine(board_, "/config/model/Customer_KR55.ini", "m_pBoardName");
    SplitCommandResult fatal = Tool({"tuners", "--quiet", "--root", Root()});
    EXPECT_EQ(fatal.status, 2);
    // Compares the whole text, so under --quiet the fatal line and the failing step must both
    // appear, with nothing around them.
    EXPECT_EQ(fatal.err, testsupport::FatalLine("void SystemInfo::LoadIniFile()", 6274) +
                             "systeminfo: the failing step was reading "
                             "/config/model/Customer_KR55.ini, key board:m_pBoardName, which is "
                             "missing\n");

    // A value that looks like an option, after "--".
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    SplitCommandResult dashed =
        Tool({"set", "--root", Root(), "panel", "panel:m_pPanelName", "--", "--x"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, panel + ": panel:m_pPanelName = \"--x\", checksum trailer valid\n");
    // The same call without "--": now "--x" is parsed as an option and refused instead of being
    // stored.
    SplitCommandResult unknown =
        Tool({"set", "--root", Root(), "panel", "panel:m_pPanelName", "--x"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("systeminfo set: unknown option '--x'\n", 0), 0u) << unknown.err;
}
}  // namespace
