// systeminfo run: the call log as text and as one JSON document.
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

TEST_F(ToolTest, RunOnExampleBoardPrintsOneJsonDocument) {
    SplitCommandResult r = Tool({"run", "--root", testsupport::ExampleBoardDir(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "ok");
    EXPECT_TRUE(doc["fatal"].is_null());
    ASSERT_TRUE(doc["calls"].is_array());
    ASSERT_FALSE(doc["calls"].empty());
    for (const json& c : doc["calls"]) {
        EXPECT_TRUE(c["call"].is_string());
        EXPECT_TRUE(c["args"].is_array());
    }
    EXPECT_EQ(doc["calls"][0],
              json::parse(R"({"call": "vapi_system::SetCompileFlag", "args": [5]})"));
    // The configuration ran to its end.
    EXPECT_NE(FindCall(doc, "vapi_syscfg_fetch::SetCISlotCount"), nullptr);
    // The library's own log lines went to stderr, not into the document.
    EXPECT_NE(r.err, "");
}

TEST_F(ToolTest, RunTextShowsCallsWithMembersInRecordOrder) {
    SplitCommandResult r = Tool({"run", "--root", testsupport::ExampleBoardDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The I2C device table: an array of records, a null table, counts.
    EXPECT_NE(r.out.find("vapi_syscfg_fetch::SetI2CCfg\n"
                         "  arg0[0]:\n"
                         "    u32DeviceNum = 5\n"
                         "    u8BusNum = 0\n"
                         "    u8SlaveAddr = 164\n"
                         "  arg0[1]:\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  arg1 = null\n"), std::string::npos);
    EXPECT_NE(r.out.find("vapi_syscfg_fetch::SetCISlotCount\n  arg0 = 1\n"), std::string::npos);
    // Texts are quoted.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  +[A-Za-z0-9_\\[\\]]+ = \"[^\"]*\"\n")));
    // Nothing but the listing: the library's lines, the last one without its
    // newline, are on stderr and end there.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        ASSERT_TRUE(std::regex_match(line, std::regex("[A-Za-z_]+::[A-Za-z_0-9]+|  .*"))) << line;
    EXPECT_NE(r.err.find("pOverDriverBinIniName = /config/od/OD_KR55.bin\n"), std::string::npos)
        << r.err;
}

TEST_F(ToolTest, RunTextPrintsLongTablesARecordPerLine) {
    SplitCommandResult r = Tool({"run", "--root", testsupport::ExampleBoardDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first video window table: 12 blocks of 64 records, one line each.
    const std::string head = "vapi_syscfg_fetch::SetVideoInfoCfg\n  arg0 = 0\n  arg1 = 12\n";
    const size_t start = r.out.find(head);
    ASSERT_NE(start, std::string::npos);
    const size_t end = r.out.find("\nvapi_", start);
    const std::string table = r.out.substr(start, end - start);
    EXPECT_EQ(table.find("  arg2[0] = {u16H_CapStart = "), head.size()) << table.substr(0, 300);
    EXPECT_NE(table.find("\n  arg2[767] = {u16H_CapStart = "), std::string::npos);
    EXPECT_EQ(table.find("arg2[768]"), std::string::npos);
    EXPECT_EQ(table.find("\n    u8VCrop_Down = "), std::string::npos);
    // Short tables keep a member per line.
    EXPECT_NE(r.out.find("  arg0[1]:\n    u32DeviceNum = "), std::string::npos);
}

// The listing is written as the log is walked: byte for byte the stored one
// (regenerate with `systeminfo run --root examples/board
// > tests/tool/golden/run-example-board.txt` when the output is meant to change).
TEST_F(ToolTest, RunTextOnExampleBoardIsTheStoredListing) {
    SplitCommandResult r = Tool({"run", "--root", testsupport::ExampleBoardDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(SYSTEMINFO_TOOL_GOLDEN_DIR "/run-example-board.txt", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::ostringstream stored;
    stored << in.rdbuf();
    ASSERT_EQ(r.out.size(), stored.str().size());
    // The first line that differs, not half a megabyte of text.
    std::istringstream got(r.out), want(stored.str());
    int line = 1;
    for (std::string g, w; std::getline(want, w); ++line) {
        std::getline(got, g);
        ASSERT_EQ(g, w) << "line " << line;
    }
}

// The document streamed is the one nlohmann writes for the same tree, with
// and without the sources.
TEST_F(ToolTest, RunJsonIsTheDumpOfItsOwnTree) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--explain"}}) {
        std::vector<std::string> args = {"run", "--root", testsupport::ExampleBoardDir(), "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        SplitCommandResult r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::ordered_json::parse(r.out);
        EXPECT_TRUE(r.out == doc.dump(2) + "\n") << "differs from dump(2), " << extra.size();
    }
}
}  // namespace
