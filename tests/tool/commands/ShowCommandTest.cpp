// systeminfo show and get on small files of a board tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BoardTree.h"
#include "FatalTest.h"

using nlohmann::json;

namespace {

// Runs the tool through the shell and hands back its status, stdout and stderr apart. Tests that
// need a prefix before the command, such as cd or a variable, build the line themselves.
testsupport::SplitCommandResult Tool(const std::vector<std::string>& args) {
    return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
}

// googletest builds a new fixture for each test, so a file one test adds to its board is not there
// for the next.
class ShowCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests quote the line numbers of this text: top is on 2, the section on 3, the first
        // Width on 4, Gamma on 5 and 6, the second width on 7. A line put in between shifts them
        // all.
        board.Write("/config/p.ini",
                    "; notes\n"
                    "top = 0\n"
                    "[Panel]\n"
                    "Width = 1920 ; px\n"
                    "Gamma = {1, \\\n"
                    "  2}\n"
                    "width = 3840\n");
    }
    testsupport::BoardTree board;
};

TEST_F(ShowCommandTest, ShowsEveryEntryWithItsLine) {
    auto r = Tool({"show", "--root", board.Root(), "/config/p.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "2: :top = 0\n"
              "3: [panel]\n"
              "7: panel:width = 3840\n"
              "5: panel:gamma = {1,   2}\n");

    r = Tool({"show", "--json", "--root", board.Root(), "/config/p.ini"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["file"], "/config/p.ini");
    EXPECT_EQ(doc["loaded"], true);
    // Four, not five: Width and width are one key once case is dropped.
    ASSERT_EQ(doc["entries"].size(), 4u);
    // A section is an entry of its own, told from a key with an empty value by its null.
    EXPECT_EQ(doc["entries"][1], json({{"key", "panel"}, {"value", nullptr}, {"line", 3}}));
    EXPECT_EQ(doc["entries"][2], json({{"key", "panel:width"}, {"value", "3840"}, {"line", 7}}));
}

TEST_F(ShowCommandTest, ShowSaysWhyAFileDoesNotLoad) {
    board.Write("/config/bad.ini", "[s]\nno equals sign\n");
    auto r = Tool({"show", "--json", "--root", board.Root(), "/config/bad.ini"});
    EXPECT_EQ(r.status, 1);
    // The document is printed even on failure; the cause goes to stderr, with the line number in
    // brackets.
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["loaded"], false);
    EXPECT_TRUE(doc["entries"].empty());
    EXPECT_NE(r.err.find("syntax error in " + board.Path("/config/bad.ini") + " (2)"),
              std::string::npos)
        << r.err;
    r = Tool({"show", "--root", board.Root(), "/config/none.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open " + board.Path("/config/none.ini")), std::string::npos);
    // Without --root the tree is SYSTEMINFO_ROOT's (the board's here), else /,
    // where a board path is this machine's.
    r = Tool({"show", "/config/p.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With the variable unset the root is /, so the file has to be given by its full host path.
    r = testsupport::RunCommandSplit(
        "env -u SYSTEMINFO_ROOT " +
        testsupport::ToolCommandLine({"show", board.Path("/config/p.ini")}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// A relative FILE is taken from the tree's root (--root, else
// SYSTEMINFO_ROOT), never from the working folder; one outside the tree is
// refused with its name.
TEST_F(ShowCommandTest, FileArgumentsAreBoardPathsOfTheTree) {
    testsupport::BoardTree decoy;  // the working folder, with a file of that name
    decoy.Write("/config/p.ini", "[decoy]\nk = 1\n");
    const std::string inDecoy = "cd '" + decoy.Root() + "' && ";
    // Both prefixes start in the decoy's folder, so a path taken from the working folder would
    // find a file there and not merely fail.
    const std::string envRoot = inDecoy + "SYSTEMINFO_ROOT='" + board.Root() + "' ";
    struct Row {
        std::string prefix;
        std::vector<std::string> args;
    } rows[] = {
        {inDecoy, {"show", "--root", board.Root(), "config/p.ini"}},
        {envRoot, {"show", "config/p.ini"}},
        {envRoot, {"show", "./config/../config/p.ini"}},
        {inDecoy, {"get", "--root", board.Root(), "config/p.ini", ":top"}},
        {envRoot, {"get", "config/p.ini", ":top"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.prefix + row.args[0] + " " + row.args.back());
        auto r = testsupport::RunCommandSplit(row.prefix + testsupport::ToolCommandLine(row.args));
        EXPECT_EQ(r.status, 0) << r.err;
        // A show of the wrong file would print its [decoy] section. A get of it would fail on the
        // status above, as the decoy has no top key.
        EXPECT_EQ(r.out.find("decoy"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(row.args[0] == "get" ? "0\n" : "2: :top = 0"), std::string::npos)
            << r.out;
    }
    auto r = testsupport::RunCommandSplit(
        envRoot + testsupport::ToolCommandLine({"show", "--json", "config/p.ini"}));
    // A relative argument is reported in its full form from the root, with the leading slash.
    EXPECT_EQ(json::parse(r.out)["file"], "/config/p.ini") << "the board path";

    // The root used below is /outside, a folder within the board. This file gives it the config
    // folder that the third path climbs out of.
    board.Write("/outside/config/y.ini", "[s]\nk = 1\n");
    // The target exists one level above that root, so a refusal cannot come from a missing file.
    board.Write("/x.ini", "[s]\nk = 1\n");
    for (const std::string given : {"/../x.ini", "../../x.ini", "/config/../../x.ini"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", "--root", board.Path("/outside"), given},
              {"get", "--root", board.Path("/outside"), given, "s:k"},
              {"crc", "check", "--root", board.Path("/outside"), given},
              {"crc", "update", "--root", board.Path("/outside"), given}}) {
            SCOPED_TRACE(args[0] + " " + given);
            r = Tool(args);
            EXPECT_EQ(r.status, 1);
            // The streams are joined so that one check serves all four commands, whichever stream
            // each reports on.
            const std::string said = r.out + r.err;
            EXPECT_NE(said.find(given + ": "), std::string::npos) << said;
            EXPECT_NE(said.find("leads outside the board root " + board.Path("/outside")),
                      std::string::npos)
                << said;
            // A refused path must not go on to an open with an empty name.
            EXPECT_EQ(said.find("cannot open :"), std::string::npos) << said;
        }
    }
}

TEST_F(ShowCommandTest, GetPrintsOneValueOrFails) {
    struct Row {
        const char* key;
        int status;
        const char* out;
    } rows[] = {
        {"PANEL:WIDTH", 0, "3840\n"},  // any case, the last line wins
        {":top", 0, "0\n"},
        {"panel:height", 1, ""},  // missing
        {"panel", 1, ""},         // a section holds no value
    };
    for (const Row& row : rows) {
        auto r = Tool({"get", "--root", board.Root(), "/config/p.ini", row.key});
        EXPECT_EQ(r.status, row.status) << row.key;
        // A failed get leaves stdout empty, so a caller never takes a message for the value.
        EXPECT_EQ(r.out, row.out) << row.key;
    }
    // Leaving out the key is a usage error, 2, as against 1 for a file or key that is not found.
    EXPECT_EQ(Tool({"get", "--root", board.Root(), "/config/p.ini"}).status, 2);
    EXPECT_EQ(Tool({"get", "--root", board.Root(), "/config/none.ini", "a:b"}).status, 1);
}

}  // namespace
