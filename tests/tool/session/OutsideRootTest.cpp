// A name in the tree's INI files that leads out of the tree: every message
// names it, and the start-up restores nothing there (the backup's name is
// made from the base name alone and lies in the tree).
#include <gtest/gtest.h>

#include "ToolRun.h"

using namespace tooltest;

namespace {

const char kModel[] = "/config/model/Customer_KR55.ini";

TEST_F(ToolTest, ANameLeadingOutOfTheTreeIsNamedAndNotRestored) {
    const std::string outside = "/../../../x.ini", root = Root();
    SetIniValue(board_, kModel, "panel", "m_pPanelName", outside);
    ASSERT_EQ(Tool({"crc", "update", "--root", root, kModel}).status, 0);
    // A valid backup under the base name, which a restore would take.
    board_.Write("/CustomerBackup/panel/x.ini",
                 board_.Read("/CustomerBackup/panel/PNL_KR55_1920x1080.ini"));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", "--root", root}, {"lint", "--root", root}}) {
        SCOPED_TRACE(args[0]);
        const SplitCommandResult r = Tool(args);
        const std::string said = r.out + r.err;
        EXPECT_NE(r.status, 0);
        EXPECT_NE(said.find(outside + " lies outside the board root"), std::string::npos) << said;
        EXPECT_EQ(said.find("would restore  from"), std::string::npos) << said;
        EXPECT_EQ(said.find("would restore"), std::string::npos) << "nowhere to restore to";
    }
}

}  // namespace
