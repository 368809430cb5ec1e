// systeminfo diff: the records that differ between two trees.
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

// Runs diff on the example board and a copy of it, with one value changed, with nothing changed,
// and with a line missing that the start-up needs. The exit status tells the three apart: 1 for
// different, 0 for the same, 2 when a tree ends fatally. The JSON document and the text listing
// are both checked, the text against values taken from the JSON so that the two must agree.
TEST_F(ToolTest, DiffShowsExactlyTheChangedPanelMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    SetIniValue(board_, panel, "panel", "u32DutyPWM", "12345");

    SplitCommandResult r = Tool({"diff", testsupport::ExampleBoardDir(), board_.Root(), "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "different");
    ASSERT_EQ(doc["calls"].size(), 1u) << doc.dump(2);
    const json& call = doc["calls"][0];
    EXPECT_EQ(call["call"], "vapi_syscfg_fetch::SetPanelInfoCfg");
    ASSERT_EQ(call["members"].size(), 1u) << call.dump(2);
    const json& m = call["members"][0];
    // The argument's number is left open, so only the member's name is fixed.
    EXPECT_TRUE(
        std::regex_match(m["member"].get<std::string>(), std::regex("arg[0-9]+\\.u32DutyPWM")))
        << m["member"];
    EXPECT_EQ(m["b"], 12345);
    EXPECT_NE(m["a"], 12345);

    SplitCommandResult text = Tool({"diff", testsupport::ExampleBoardDir(), board_.Root()});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "vapi_syscfg_fetch::SetPanelInfoCfg\n  " + m["member"].get<std::string>() +
                            " = " + m["a"].dump() + " -> 12345\n");
}

TEST_F(ToolTest, DiffOfACopyFindsNothing) {
    // Paths under each tree compare as board paths, so a copy is the same.
    SplitCommandResult r = Tool({"diff", testsupport::ExampleBoardDir(), Root(), "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "same");
    EXPECT_EQ(doc["calls"], json::array());
    EXPECT_EQ(doc["a"]["status"], "ok");
    EXPECT_EQ(doc["b"]["status"], "ok");
}

TEST_F(ToolTest, DiffAgainstABrokenTreeReportsItsFatalError) {
    Root();
    RemoveLine(board_, "/config/sys.ini", "gModelName");
    SplitCommandResult r = Tool({"diff", testsupport::ExampleBoardDir(), Root(), "--json"});
    // The fatal end decides the status: it is 2 and not 1, although the document lists differing
    // calls as well.
    EXPECT_EQ(r.status, 2);
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "fatal");
    EXPECT_TRUE(doc["a"]["fatal"].is_null());
    EXPECT_EQ(doc["b"]["fatal"]["line"], 6212);
    // The calls the broken tree never reached are there on one side only.
    ASSERT_FALSE(doc["calls"].empty());
    // Tree b stopped early, so each listed call has null for b. A call both trees made but with
    // other values would fail here.
    for (const json& c : doc["calls"]) EXPECT_TRUE(c["b"].is_null()) << c.dump();
    EXPECT_NE(r.err.find("ASSERT FAIL: ./src/SystemInfo void SystemInfo::LoadIniFile() 6212"),
              std::string::npos)
        << r.err;
}
}  // namespace
