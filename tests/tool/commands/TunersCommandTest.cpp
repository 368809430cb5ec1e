// systeminfo tuners: the tuner table and its conflicts.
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

// The same command is run on the untouched example board first, then on a table written here in
// which the order of requests decides the answer.
TEST_F(ToolTest, TunersTableAndConflicts) {
    SplitCommandResult example = Tool({"tuners", "--root", testsupport::ExampleBoardDir()});
    EXPECT_EQ(example.status, 0) << example.err;
    EXPECT_EQ(example.out, "2 tuners\n  tuner 1: ATV DVBT DVBT2 DVBC\n  tuner 2: DVBS DVBS2\n");

    // Called for its effect alone, as the path is dropped; it comes before the first write to
    // board_.
    Root();
    // Both tuners take ATV and DVBT, but only tuner 1 takes DVBC. That overlap is what lets a
    // first fit go wrong.
    board_.Write("/config/tuner/TunerModeTable.ini",
                 "[TunerMode]\nTunerNum = 2\nTuner1 = {ATV, DVBT, DVBC}\nTuner2 = {ATV, DVBT}\n");
    SplitCommandResult r = Tool({"tuners", "--root", Root()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 tuners\n  tuner 1: ATV DVBT DVBC\n  tuner 2: ATV DVBT\n");

    // First fit in request order: DVBT takes tuner 1 and leaves DVBC none.
    struct Case {
        const char* want;
        int status;
        const char* answer;
    };
    // In the second row DVBC takes tuner 1 and DVBT falls to tuner 2, so the same pair passes the
    // other way round. Three DVBT outnumber the two tuners, and ISDB is on neither.
    const Case cases[] = {
        {"DVBT,DVBC", 1, "want DVBT,DVBC: conflict\n"},
        {"DVBC,DVBT", 0, "want DVBC,DVBT: no conflict\n"},
        {"DVBT,DVBT", 0, "want DVBT,DVBT: no conflict\n"},
        {"DVBT,DVBT,DVBT", 1, "want DVBT,DVBT,DVBT: conflict\n"},
        {"ISDB", 1, "want ISDB: conflict\n"},
        {"", 0, "want (nothing): no conflict\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        SplitCommandResult w = Tool({"tuners", "--root", Root(), "--want", c.want});
        EXPECT_EQ(w.status, c.status) << w.err;
        EXPECT_NE(w.out.find(c.answer), std::string::npos) << w.out;
    }

    SplitCommandResult j = Tool({"tuners", "--root", Root(), "--want", "DVBT,DVBC", "--json"});
    // A conflict gives status 1, yet the document is still complete.
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(Document(j), json::parse(R"({"tuners": [["ATV", "DVBT", "DVBC"], ["ATV", "DVBT"]],
                                          "want": ["DVBT", "DVBC"], "conflict": true})"));
}

TEST_F(ToolTest, TunersWithoutModeFileFollowTheSdkSupportAndRoutes) {
    Root();
    // With this key gone the model names no tuner table, and the tuner comes from the --dtv value
    // instead.
    RemoveLine(board_, "/config/model/Customer_KR55.ini", "TunerTableName");
    // Both options take a name or a number: route 3 is given as 16 and printed as ISDB. The tuner
    // line does not follow the order asked, as DVBC comes last, and it lists ATV unasked.
    SplitCommandResult r = Tool({"tuners", "--root", Root(), "--dtv", "DVBC,0x40", "--route",
                                 "0=DVBT2", "--route", "3=16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 tuner\n  tuner 1: ATV DVBS DVBS2 DVBC\nroute 0: DVBT2\nroute 3: ISDB\n");

    // A route mask the library does not know ends the configuration.
    SplitCommandResult bad = Tool({"tuners", "--root", Root(), "--route", "1=3"});
    // Status 2 sets a configuration that cannot be used apart from the 1 of a conflict.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("GetDTVRouteEnumByRouteIndex(U8) const 7330"), std::string::npos)
        << bad.err;
}
}  // namespace
