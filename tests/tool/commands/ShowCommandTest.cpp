// systeminfo show and get on small files of a board tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BoardTree.h"
#include "FatalTest.h"

using nlohmann::json;

namespace {

testsupport::SplitCommandResult Tool(const std::vector<std::string>& args) {
    return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
}

class ShowCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    ASSERT_EQ(doc["entries"].size(), 4u);
    EXPECT_EQ(doc["entries"][1], json({{"key", "panel"}, {"value", nullptr}, {"line", 3}}));
    EXPECT_EQ(doc["entries"][2], json({{"key", "panel:width"}, {"value", "3840"}, {"line", 7}}));
}

TEST_F(ShowCommandTest, ShowSaysWhyAFileDoesNotLoad) {
    board.Write("/config/bad.ini", "[s]\nno equals sign\n");
    auto r = Tool({"show", "--json", "--root", board.Root(), "/config/bad.ini"});
    EXPECT_EQ(r.status, 1);
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["loaded"], false);
    EXPECT_TRUE(doc["entries"].empty());
    EXPECT_NE(r.err.find("syntax error in " + board.Path("/config/bad.ini") + " (2)"),
              std::string::npos)
        << r.err;
    r = Tool({"show", "--root", board.Root(), "/config/none.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open " + board.Path("/config/none.ini")), std::string::npos);
    // Without --root the path is this machine's.
    r = Tool({"show", board.Path("/config/p.ini")});
    EXPECT_EQ(r.status, 0) << r.err;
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
        EXPECT_EQ(r.out, row.out) << row.key;
    }
    EXPECT_EQ(Tool({"get", "--root", board.Root(), "/config/p.ini"}).status, 2);
    EXPECT_EQ(Tool({"get", "--root", board.Root(), "/config/none.ini", "a:b"}).status, 1);
}

}  // namespace
