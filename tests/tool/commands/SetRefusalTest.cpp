// systeminfo set names what stopped a refused edit: the file on the way to
// the edited one that does not load, or the missing project id. (A file that
// is itself damaged is reported as not written: the edits then return 1.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTree.h"

namespace {

const char kModel[] = "/config/model/Customer_KR55.ini";

TEST(SetRefusalTest, NamesTheCause) {
    if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
    struct Case {
        const char* name;
        const char* broken;  // written as "[broken" (a syntax error); null: none
        bool byProjectId;
        std::vector<std::string> edit;
        std::string cause;  // after "the edit was refused"
    } cases[] = {
        {"model INI",
         kModel,
         false,
         {"panel", "panel:u32DutyPWM", "5"},
         std::string(": the model INI ") + kModel + " does not load (syntax error at line 1)\n"},
        {"sys.ini, panel edit",
         "/config/sys.ini",
         false,
         {"panel", "panel:u32DutyPWM", "5"},
         ": /config/sys.ini does not load (syntax error at line 1)\n"},
        {"sys.ini",
         "/config/sys.ini",
         false,
         {"model-name", kModel},
         ": /config/sys.ini does not load (syntax error at line 1)\n"},
        {"project id",
         nullptr,
         true,
         {"panel", "panel:u32DutyPWM", "5"},
         ": sys.ini selects the model by project id: give --project-id N\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::BoardTree board;
        board.CopyExampleBoard();
        if (c.byProjectId) {
            std::string sys = board.Read("/config/sys.ini");
            const size_t at = sys.find("bEnabled");
            ASSERT_NE(at, std::string::npos);
            sys.replace(at, sys.find('\n', at) - at, "bEnabled = 1");
            board.Write("/config/sys.ini", sys);
        }
        if (c.broken != nullptr) board.Write(c.broken, "[broken\n");
        std::vector<std::string> args = {"set", "--root", board.Root()};
        args.insert(args.end(), c.edit.begin(), c.edit.end());
        const testsupport::SplitCommandResult r =
            testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string line = "systeminfo set: the edit was refused" + c.cause;
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_EQ(c.byProjectId, r.err.find("--project-id") != std::string::npos) << r.err;
    }
}

}  // namespace
