// run --explain: where each member the SDK receives comes from.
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

// Each member names the line its value came from, the text as written and
// the width it was cut to, or the default a missing key took.
TEST_F(ToolTest, RunExplainNamesTheSourceOfEachMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    // Too large for 16 bits on purpose: 70000 - 65536 = 4464, the value the call must receive,
    // while the explanation still shows 70000 as written.
    SetIniValue(board_, panel, "panel", "m_wPanelWidth", "70000");
    RemoveLine(board_, panel, "m_bPanelDither");
    ASSERT_EQ(Tool({"crc", "update", "--root", Root(), panel}).status, 0);
    // The backup gets the same signed bytes as the panel file, so even a restore from it would
    // keep the two edits.
    board_.Write("/CustomerBackup/panel/PNL_KR55_1920x1080.ini", board_.Read(panel));
    int widthLine = 0;
    {
        std::istringstream in(board_.Read(panel));
        std::string line;
        // The line is looked up after the edits because removing one can shift those below it. n
        // goes up after the body, so the first line counts as 1, and the loop ends once widthLine
        // is set.
        for (int n = 1; std::getline(in, line) && widthLine == 0; ++n)
            if (line.rfind("m_wPanelWidth", 0) == 0) widthLine = n;
    }
    ASSERT_GT(widthLine, 0);

    SplitCommandResult r = Tool({"run", "--root", Root(), "--json", "--explain"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = Document(r);
    const json* call = FindCall(doc, "vapi_syscfg_fetch::SetPanelInfoCfg");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ((*call)["args"][0]["m_wPanelWidth"], 4464);
    const json& sources = (*call)["sources"][0];
    // The whole object is compared, so an extra or missing member fails as well as a wrong one.
    EXPECT_EQ(sources["m_wPanelWidth"], json({{"file", panel},
                                              {"line", widthLine},
                                              {"key", "panel:m_wPanelWidth"},
                                              {"written", "70000"},
                                              {"width", 16},
                                              {"bits", 16},
                                              // What the key reference tells an editor.
                                              {"range", {{"min", 0}, {"max", 65535}}},
                                              {"hint",
                                               "integer, 16-bit unsigned member: 0 to 65535; "
                                               "missing: the default 0"}}));
    EXPECT_EQ(sources["m_pPanelName"]["written"], (*call)["args"][0]["m_pPanelName"]);
    // This must stop the test: sources is const, and indexing a const json object with a key it
    // lacks is not allowed, so the next lines need the key to be there.
    ASSERT_TRUE(sources["m_bPanelDither"].contains("default")) << sources["m_bPanelDither"];
    EXPECT_NE(sources["m_bPanelDither"]["default"].get<std::string>().find(
                  "panel:m_bPanelDither is missing in " + panel + ": the step takes its default 1"),
              std::string::npos);
    EXPECT_EQ((*call)["args"][0]["m_bPanelDither"], 1);
    EXPECT_EQ(sources["m_bPanelDither"]["hint"], "boolean; missing: the default 1");
    // Calls without records carry null per argument.
    EXPECT_EQ(doc["calls"][0]["sources"], json::array({nullptr}));

    SplitCommandResult text = Tool({"run", "--root", Root(), "--explain"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text form must agree with the JSON one on file, line, written text and cut; the leading
    // spaces and the newline pin the entry to a full line.
    EXPECT_NE(
        text.out.find("    m_wPanelWidth = 4464  <- " + panel + ":" + std::to_string(widthLine) +
                      " panel:m_wPanelWidth = \"70000\", cut to 16 bits\n"),
        std::string::npos)
        << text.out.substr(0, 2000);
}
}  // namespace
