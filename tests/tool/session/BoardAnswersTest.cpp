// The board answer options: a command line and project identifier that
// stand in for the tree's own without writing it.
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

TEST_F(ToolTest, CmdlineOptionStandsInForTheTreesOwnAndLeavesItUntouched) {
    // The tree's own command line asks for factory panel 2, which it lacks.
    const std::string own = "console=ttyS0 FAC_BOOT=P:2; quiet\n";
    Root();
    board_.Write("/proc/cmdline", own);
    SplitCommandResult fromTree = Tool({"run", "--root", Root(), "--json"});
    EXPECT_EQ(fromTree.status, 2);
    EXPECT_EQ(Document(fromTree)["fatal"]["line"], 6269);

    SplitCommandResult given =
        Tool({"run", "--root", Root(), "--json", "--cmdline", "console=ttyS0 quiet"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(Document(given)["status"], "ok");

    SplitCommandResult factory = Tool(
        {"run", "--root", testsupport::ExampleBoardDir(), "--json", "--cmdline", "FAC_BOOT=P:1;"});
    EXPECT_EQ(factory.status, 2);
    EXPECT_EQ(Document(factory)["fatal"]["line"], 6269);
    EXPECT_NE(factory.err.find("Field_P = 1"), std::string::npos) << factory.err;

    EXPECT_EQ(board_.Read("/proc/cmdline"), own);
    EXPECT_FALSE(std::ifstream(testsupport::ExampleBoardDir() + "/proc/cmdline").good());
}

TEST_F(ToolTest, ProjectIdInFlashSelectsTheModel) {
    Root();
    SetIniValue(board_, "/config/sys.ini", "select_model_via_project_id", "bEnabled", "1");
    SetIniValue(board_, "/config/sys.ini", "select_model_via_project_id", "Model_2",
                "/config/model/missing.ini");
    struct Case {
        std::vector<std::string> options;
        int status;
        int fatalLine;  // 0: none
    };
    const Case cases[] = {
        {{}, 0, 0},  // erased flash: above the maximum twice, model 1
        {{"--project-id", "1"}, 0, 0},
        {{"--project-id", "2"}, 2, 6206},                              // Model_2 does not load
        {{"--project-id", "9", "--backup-project-id", "2"}, 2, 6206},  // backup copy read
        {{"--project-id", "9"}, 0, 0},  // both above the maximum: model 1
        {{"--project-id", "0", "--backup-project-id", "0"}, 2, 6204},  // no Model_0
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--root", Root(), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(c.options));
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        json doc = Document(r);
        if (c.fatalLine == 0)
            EXPECT_TRUE(doc["fatal"].is_null());
        else
            EXPECT_EQ(doc["fatal"]["line"], c.fatalLine);
    }
}
}  // namespace
