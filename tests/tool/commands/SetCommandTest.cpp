// systeminfo set: edits that take effect, keep a valid trailer, and warn
// where the member cannot hold the value.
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

// The member of the first call of that name whose path ends in member, from
// a run of the tree.
json RunMember(const std::string& root, const std::string& call, size_t arg,
               const std::string& member) {
    SplitCommandResult r = Tool({"run", "--root", root, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    const json* c = FindCall(doc, call);
    if (c == nullptr || (*c)["args"].size() <= arg) {
        ADD_FAILURE() << "no call " << call << " with argument " << arg;
        return json();
    }
    return (*c)["args"][arg].value(member, json());
}

TEST_F(ToolTest, SetEditsTakeEffectAndLeaveAValidTrailer) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string model = "/config/model/Customer_KR55.ini";
    const std::string panelInfo = "vapi_syscfg_fetch::SetPanelInfoCfg";
    Root();
    // Second panel and model files to switch to, each told apart by a value.
    board_.Write("/config/panel/PNL_B.ini", board_.Read(panel));
    SetIniValue(board_, "/config/panel/PNL_B.ini", "panel", "u32DutyPWM", "222");
    board_.Write("/config/model/Customer_B.ini", board_.Read(model));
    SetIniValue(board_, "/config/model/Customer_B.ini", "panel", "m_pPanelName",
                "/config/panel/PNL_B.ini");
    SetIniValue(board_, "/config/panel/PNL_B.ini", "panel", "u16DivPWM", "7");
    for (const char* file : {"/config/panel/PNL_B.ini", "/config/model/Customer_B.ini"})
        ASSERT_EQ(Tool({"crc", "update", "--root", Root(), file}).status, 0);

    struct Case {
        std::vector<std::string> args;
        std::string file, key, value;
        size_t arg;  // argument of SetPanelInfoCfg that shows the edit
        const char* member;
        json expected;
    };
    const Case cases[] = {
        {{"panel", "panel:u32DutyPWM", "500"},
         panel,
         "panel:u32DutyPWM",
         "500",
         3,
         "u32DutyPWM",
         500},
        {{"model-name", "/config/model/Customer_B.ini"},
         "/config/sys.ini",
         "model:gModelName",
         "/config/model/Customer_B.ini",
         3,
         "u16DivPWM",
         7},
        {{"panel-name", panel},
         "/config/model/Customer_B.ini",
         "panel:m_pPanelName",
         panel,
         3,
         "u32DutyPWM",
         500},
        {{"model", "panel:m_pPanelName", "/config/panel/PNL_B.ini"},
         "/config/model/Customer_B.ini",
         "panel:m_pPanelName",
         "/config/panel/PNL_B.ini",
         3,
         "u32DutyPWM",
         222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"set", "--root", Root()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out,
                  c.file + ": " + c.key + " = \"" + c.value + "\", checksum trailer valid\n");
        EXPECT_EQ(Tool({"crc", "check", "--root", Root(), c.file}).status, 0);
        EXPECT_EQ(RunMember(Root(), panelInfo, c.arg, c.member), c.expected);
    }
}

TEST_F(ToolTest, SetThatDoesNotTakeExits1AndLeavesTheFile) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    const std::string before = board_.Read(panel);
    SplitCommandResult missing = Tool({"set", "--root", Root(), "panel", "panel:noSuchKey", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ERROR: The key is empty."), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find(panel + " has no key panel:noSuchKey"), std::string::npos)
        << missing.err;
    EXPECT_EQ(board_.Read(panel), before);
    // A value the library will not write (it would not load back as given).
    SplitCommandResult refused =
        Tool({"set", "--root", Root(), "panel", "panel:u32DutyPWM", "'a' \"b\" ;c"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(panel + ": panel:u32DutyPWM was not written"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(board_.Read(panel), before);

    // Selection by project id: the edit needs the identifier the set read.
    SetIniValue(board_, "/config/sys.ini", "select_model_via_project_id", "bEnabled", "1");
    ASSERT_EQ(Tool({"crc", "update", "--root", Root(), "/config/sys.ini"}).status, 0);
    const std::string target = "/config/model/Customer_KR55.ini";
    SplitCommandResult noId = Tool({"set", "--root", Root(), "model-name", target});
    EXPECT_EQ(noId.status, 1);
    EXPECT_NE(noId.err.find("ERROR: The project id is wrong."), std::string::npos) << noId.err;
    EXPECT_NE(noId.err.find("--project-id"), std::string::npos) << noId.err;

    SplitCommandResult withId =
        Tool({"set", "--root", Root(), "--project-id", "2", "model-name", target});
    EXPECT_EQ(withId.status, 0) << withId.out << withId.err;
    EXPECT_EQ(withId.out, "/config/sys.ini: select_model_via_project_id:Model_2 = \"" + target +
                              "\", checksum trailer valid\n");
}

// A file too short to hold a trailer takes the edit but cannot be signed:
// set says so instead of "valid".
TEST_F(ToolTest, SetSaysWhenTheTrailerDoesNotMatch) {
    const std::string model = "/config/model/Customer_KR55.ini";
    Root();
    board_.Write(model, "[a]\nb = 1\n");
    board_.Remove("/CustomerBackup/model/Customer_KR55.ini");
    SplitCommandResult r = Tool({"set", "--root", Root(), "model", "a:b", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("systeminfo set: " + model + ": the checksum trailer does not match"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(board_.Read(model), "[a]\nb = 2\n");
}

// The value is written either way; only one that the member cannot hold
// draws the warning, naming file, line and what the SDK receives.
TEST_F(ToolTest, SetWarnsWhenTheValueDoesNotFitItsMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    SplitCommandResult wide =
        Tool({"set", "--root", Root(), "panel", "panel:m_wPanelWidth", "70000"});
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(wide.out, panel + ": panel:m_wPanelWidth = \"70000\", checksum trailer valid\n");
    EXPECT_NE(wide.err.find("systeminfo set: warning: " + panel +
                            ":49: m_wPanelWidth = 70000 does not fit its 16-bit member: the SDK "
                            "receives 4464\n"),
              std::string::npos)
        << wide.err;
    EXPECT_EQ(RunMember(Root(), "vapi_syscfg_fetch::SetPanelInfoCfg", 0, "m_wPanelWidth"), 4464);

    SplitCommandResult fits =
        Tool({"set", "--root", Root(), "panel", "panel:m_wPanelWidth", "65535"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fits.err.find("warning"), std::string::npos) << fits.err;
}
// Values reach the edit exactly as typed: the option parser neither splits
// nor unwraps them, before "--" or after it.
TEST_F(ToolTest, SetAndGetTakeValuesVerbatim) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string key = "panel:m_pPanelName";
    const std::vector<std::string> values = {"[abc]", "[1,2]", "{1, 2, 3}", "a,b,c", "--x",    "=",
                                             "a=b",   "it's",  "\"q\"",     "",      "caf\xe9"};
    for (const std::string& value : values) {
        SCOPED_TRACE("value <" + value + ">");
        SplitCommandResult set = Tool({"set", "--root", Root(), "-q", "panel", key, "--", value});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.out, "") << "-q keeps a successful set silent";
        SplitCommandResult get = Tool({"get", "--root", Root(), panel, key});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.out, value + "\n");
    }
    // A key in brackets is that key, not the one inside them.
    SplitCommandResult bracketed = Tool({"get", "--root", Root(), panel, "[" + key + "]"});
    EXPECT_EQ(bracketed.status, 1) << bracketed.out;
}

// An empty --root is refused: it would mean the PC's own /.
TEST_F(ToolTest, AnEmptyRootIsAUsageError) {
    for (const char* command : {"check", "run", "crc"}) {
        SCOPED_TRACE(command);
        SplitCommandResult r = Tool({command, "--root", ""});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--root needs a directory, not an empty name"), std::string::npos)
            << r.err;
    }
}

// "help CMD" is "CMD --help".
TEST_F(ToolTest, HelpOfACommandIsItsOwnHelp) {
    SplitCommandResult help = Tool({"help", "set"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, Tool({"set", "--help"}).out);
    EXPECT_NE(help.out.find("usage: systeminfo set"), std::string::npos) << help.out;
}
}  // namespace
