// systeminfo set refuses an edit after which the start-up would end fatally,
// before any byte is written, and names what would fail; --force writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Tool;

// Every file of the tree with its bytes, and every folder.
std::map<std::string, std::string> TreeBytes(const tooltest::BoardTree& board) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(board.Root())) {
        const std::string rel = e.path().string().substr(board.Root().size());
        out[rel] = e.is_regular_file() ? board.Read(rel) : std::string("<folder>");
    }
    return out;
}

class SetFatalTest : public tooltest::ToolTest {};

TEST_F(SetFatalTest, RefusedBeforeWritingUnlessForced) {
    struct Case {
        const char* name;
        std::vector<std::string> edit;
        bool refused;
        std::string named;  // in the refusal: the line at fault as lint names it
    } cases[] = {
        {"fatal key value",
         {"model", "board:m_pBoardName", "--", "-1"},
         true,
         "/config/model/Customer_KR55.ini:21: error: names -1, which does not load"},
        {"panel-name to a missing file",
         {"panel-name", "/config/panel/nosuch.ini"},
         true,
         "/config/model/Customer_KR55.ini:9: error: names /config/panel/nosuch.ini, which does "
         "not load"},
        {"model-name to a missing file",
         {"model-name", "/config/model/nosuch.ini"},
         true,
         "/config/sys.ini:"},
        {"harmless edit", {"panel", "panel:u32DutyPWM", "5"}, false, ""},
    };
    for (const Case& c : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (force ? ", --force" : ""));
            tooltest::BoardTree board;
            board.CopyExampleBoard();
            const auto before = TreeBytes(board);
            std::vector<std::string> args = {"set", "--root", board.Root()};
            if (force) args.push_back("--force");
            args.insert(args.end(), c.edit.begin(), c.edit.end());
            const testsupport::SplitCommandResult r = Tool(args);
            const bool refused = c.refused && !force;
            EXPECT_EQ(r.status, refused ? 1 : 0) << r.err;
            const bool said = r.err.find(
                                  "refused: after this edit the start-up would end "
                                  "fatally (--force writes it all the same)") != std::string::npos;
            EXPECT_EQ(said, refused) << r.err;
            if (refused) {
                EXPECT_NE(r.err.find("\n" + board.Root() + c.named), std::string::npos) << r.err;
                EXPECT_TRUE(r.out.empty()) << r.out;
                EXPECT_TRUE(TreeBytes(board) == before);  // not a byte, no file left behind
            } else {
                EXPECT_TRUE(TreeBytes(board) != before);
                EXPECT_NE(r.out.find("checksum trailer valid"), std::string::npos) << r.out;
            }
        }
    }
}

// A tree that does not start now keeps taking edits: one may mend it.
TEST_F(SetFatalTest, TreeFatalAlreadyIsEditedWithAWarning) {
    ASSERT_EQ(Tool({"set", "--root", Root(), "--force", "model", "board:m_pBoardName", "--", "-1"})
                  .status,
              0);
    const auto before = TreeBytes(board_);
    const testsupport::SplitCommandResult r =
        Tool({"set", "--root", Root(), "panel", "panel:u32DutyPWM", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: the start-up ends fatally before and after this edit"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(TreeBytes(board_) != before);
}

}  // namespace
