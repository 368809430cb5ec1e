/*
 * Checks the table of standards each tuner can receive, from building it to deciding whether
 * several wanted standards fit at once. ReadTunerModeTable() appends rows to m_TunerModeTable,
 * taken from m_pTunerModeIni if that is loaded, or else one default row built from the SDK's
 * support answers. IsDTVRouteConflict() searches that table and turns names into enum values
 * through GetDTVRouteEnumByString(), which is fatal on an unknown name. The last two tests run the
 * whole SetSystemInfo() sequence. The recorder and the SystemInfo instance both keep state, so
 * loops that read the table clear or replace it for each case.
 */
#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <set>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "MinimalBoard.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

using Table = std::vector<std::vector<std::string>>;

// Both signatures are part of the expected fatal output, so they have to follow any change to the
// methods' declarations.
const char kByString[] = "EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByString(std::string) const";
const char kByRoute[] = "EN_DTV_TYPE SystemInfo::GetDTVRouteEnumByRouteIndex(U8) const";

// Returns the masks in the order asked, so comparing the whole list also catches an extra, skipped
// or reordered question.
std::vector<long long> SupportAsks() {
    std::vector<long long> masks;
    for (const sdkstub::Call* c : sdkstub::Find("vapi_syscfg_fetch::IsSupportTheDTVSystemType"))
        masks.push_back(c->args.at(0).value);
    return masks;
}

class TunerModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
    void TearDown() override {
        // A test that used a tuner file may leave its dictionary loaded, and it is freed here
        // while the instance still exists.
        if (si->m_pTunerModeIni != nullptr) iniparser_freedict(si->m_pTunerModeIni);
        si->m_pTunerModeIni = nullptr;
        // Drops the table with the instance, so the next GetInstance() has to give a fresh one
        // with no rows.
        delete si;
    }
    // Overwrites the pointer without freeing it, so a loop over several files must free the old
    // dictionary first.
    void UseTunerFile(const std::string& text) {
        board.Write("/config/tuner/t.ini", text);
        si->m_pTunerModeIni = ini::Load("/config/tuner/t.ini");
        ASSERT_NE(si->m_pTunerModeIni, nullptr);
    }
    testsupport::BoardTree board;
    SystemInfo* si = nullptr;
};

TEST_F(TunerModeTest, RowsFromTheFileSkipEmptyEntries) {
    struct Case {
        const char* file;
        Table rows;
    } cases[] = {
        // The empty first entry moves tuner 2 up.
        {"[TunerMode]\nTunerNum = 2\nTuner1 = {}\nTuner2 = {ATV,DVBC}\n", {{"ATV", "DVBC"}}},
        // Names kept as written; a missing entry is an empty one; entries past
        // TunerNum are not read.
        {"[TunerMode]\nTunerNum = 3\nTuner1 = {ATV, DVBT, DVBT2, DVBC}\nTuner3 = {dvbs,,ISDB}\n"
         "Tuner4 = {DVBC}\n",
         {{"ATV", "DVBT", "DVBT2", "DVBC"}, {"dvbs", "ISDB"}}},
        // A count near INT_MAX (what 900 nines read as where long has 32
        // bits) reads the entries present, in number order; Tuner01 is not
        // the entry key of tuner 1.
        {"[TunerMode]\nTunerNum = 2147483647\nTuner12 = {DVBS}\nTuner01 = {DVBT}\n"
         "Tuner3 = {DVBC}\nTuner2 = {}\nTuner1 = {ATV}\nTunerX = {ISDB}\n",
         {{"ATV"}, {"DVBC"}, {"DVBS"}}},
        // Without TunerNum the table is empty, not the default row.
        {"[TunerMode]\nTuner1 = {ATV, DVBT}\n", {}},
        {"[TunerMode]\nTunerNum = -1\nTuner1 = {ATV, DVBT}\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sdkstub::Reset();
        // Reads append, so rows of the previous case would otherwise stay in front.
        si->m_TunerModeTable.clear();
        UseTunerFile(c.file);
        EXPECT_EQ(si->ReadTunerModeTable(), 1);
        EXPECT_EQ(si->GetTunerModeTable(), c.rows);
        // Counts the rows kept, not TunerNum: with TunerNum = 3 and no Tuner2 the answer is 2.
        EXPECT_EQ(si->GetTunersCount(), c.rows.size());
        // A loaded tuner file rules out the SDK default, even when the file yields no rows at all.
        EXPECT_TRUE(SupportAsks().empty());
        iniparser_freedict(si->m_pTunerModeIni);
        si->m_pTunerModeIni = nullptr;
    }
}

// The row starts with ATV. Mask 1 is asked first and 32 only if 1 is refused, and either one adds
// both DVBT and DVBT2; 4 and 64 do the same for DVBS and DVBS2, and 2 adds DVBC. With {2, 64} the
// questions 1, 32 and 4 fail, 64 adds the DVBS pair and 2 adds DVBC. Masks 8, 16 and 128 are not
// asked about, so supporting just those leaves ATV alone.
TEST_F(TunerModeTest, DefaultRowFromTheSdkAnswersInAskingOrder) {
    struct Case {
        std::set<int> supported;
        std::vector<long long> asks;
        std::vector<std::string> row;
    } cases[] = {
        {{2, 64}, {1, 32, 4, 64, 2}, {"ATV", "DVBS", "DVBS2", "DVBC"}},
        {{}, {1, 32, 4, 64, 2}, {"ATV"}},
        {{1, 4}, {1, 4, 2}, {"ATV", "DVBT", "DVBT2", "DVBS", "DVBS2"}},
        {{32, 2}, {1, 32, 4, 64, 2}, {"ATV", "DVBT", "DVBT2", "DVBC"}},
        {{8, 16, 128}, {1, 32, 4, 64, 2}, {"ATV"}},
    };
    for (const Case& c : cases) {
        sdkstub::Reset();
        sdkstub::Config().supportedDtvMasks = c.supported;
        // The instance is shared by all cases, and without this the default rows would pile up.
        si->m_TunerModeTable.clear();
        EXPECT_EQ(si->ReadTunerModeTable(), 1);
        EXPECT_EQ(SupportAsks(), c.asks);
        EXPECT_EQ(si->GetTunerModeTable(), Table{c.row});
        EXPECT_EQ(si->GetTunersCount(), 1);
    }
}

TEST_F(TunerModeTest, OnlyAnAnswerOfOneCountsAsSupport) {
    sdkstub::Config().supportedDtvMasks = {1, 2, 4};
    // The stub now answers 2 for the supported masks, which is non-zero but not 1.
    sdkstub::Config().dtvSupportAnswer = 2;
    si->ReadTunerModeTable();
    // All five questions are asked: the answer to mask 1 does not count, so 32 is still tried, and
    // likewise 64 after 4.
    EXPECT_EQ(SupportAsks(), (std::vector<long long>{1, 32, 4, 64, 2}));
    EXPECT_EQ(si->GetTunerModeTable(), (Table{{"ATV"}}));
}

// With no tuner file loaded each read adds one default row, so two reads give two tuners. A caller
// that wants a fresh table has to clear it first.
TEST_F(TunerModeTest, EachReadAppendsAndTheCopyIsDetached) {
    EXPECT_EQ(si->GetTunersCount(), 0);
    si->ReadTunerModeTable();
    si->ReadTunerModeTable();
    EXPECT_EQ(si->GetTunersCount(), 2);
    Table copy = si->GetTunerModeTable();
    // The getter returns a copy, so editing it must not reach the member.
    copy[0][0] = "changed";
    EXPECT_EQ(si->m_TunerModeTable[0][0], "ATV");
}

TEST_F(TunerModeTest, StandardByName) {
    const std::pair<const char*, EN_DTV_TYPE> names[] = {
        {"DVBT", E_DTV_TYPE_DVBT},   {"DVBC", E_DTV_TYPE_DVBC},   {"DVBS", E_DTV_TYPE_DVBS},
        {"ATSC", E_DTV_TYPE_ATSC},   {"DVBT2", E_DTV_TYPE_DVBT2}, {"DTMB", E_DTV_TYPE_DTMB},
        {"DVBS2", E_DTV_TYPE_DVBS2}, {"ISDB", E_DTV_TYPE_ISDB},
    };
    for (const auto& n : names)
        EXPECT_EQ(si->GetDTVRouteEnumByString(n.first), n.second) << n.first;
    // The enum numbers are not the SDK's masks: DVBT2 is 4 here but 0x20 as a route mask, where
    // 0x04 means DVBS.
    EXPECT_EQ(E_DTV_TYPE_DVBT2, 4);
    EXPECT_EQ(E_DTV_TYPE_DTMB, 5);
    EXPECT_EQ(E_DTV_TYPE_ISDB, 7);
}

// Names must match exactly, in upper case and without a trailing space. ATV has no digital
// standard, so code that walks a table row has to skip it before the lookup.
TEST_F(TunerModeTest, UnknownNameIsFatal) {
    for (const char* name : {"dvbt", "ATV", "", "DVBT "}) {
        SCOPED_TRACE(name);
        EXPECT_FATAL(si->GetDTVRouteEnumByString(name), FatalLine(kByString, 7291));
    }
}

// Each mask is a single bit, and its position does not follow the enum order: 0x10 is ISDB, whose
// enum value is 7.
TEST_F(TunerModeTest, StandardOfARouteFromItsMask) {
    const std::pair<int, EN_DTV_TYPE> masks[] = {
        {0x01, E_DTV_TYPE_DVBT},  {0x02, E_DTV_TYPE_DVBC}, {0x04, E_DTV_TYPE_DVBS},
        {0x08, E_DTV_TYPE_ATSC},  {0x10, E_DTV_TYPE_ISDB}, {0x20, E_DTV_TYPE_DVBT2},
        {0x40, E_DTV_TYPE_DVBS2}, {0x80, E_DTV_TYPE_DTMB},
    };
    // Route n gets the nth mask, so eight routes cover all eight bits.
    for (int route = 0; route < 8; ++route)
        sdkstub::Config().routeModes[route] = masks[route].first;
    for (int route = 0; route < 8; ++route)
        EXPECT_EQ(si->GetDTVRouteEnumByRouteIndex(route), masks[route].second) << route;
    std::vector<const sdkstub::Call*> asks = sdkstub::Find("vapi_syscfg_fetch::GetRouteTVMode");
    ASSERT_EQ(asks.size(), 8u);
    // The route index goes to the SDK unchanged: the sixth question is about route 5.
    EXPECT_EQ(asks[5]->args.at(0).value, 5);
}

// Exactly one bit has to be set. Mask 3 joins DVBT and DVBC and is fatal; neither of the two is
// picked.
TEST_F(TunerModeTest, UnknownRouteMaskIsFatal) {
    for (int mask : {0, 3, 0xFF}) {
        SCOPED_TRACE(mask);
        EXPECT_FATAL(
            {
                sdkstub::Config().routeModes[2] = mask;
                si->GetDTVRouteEnumByRouteIndex(2);
            },
            FatalLine(kByRoute, 7330));
    }
}

// Each wanted standard, in request order, takes the first free tuner whose row has it, and earlier
// choices are not revised. With rows {DVBT, DVBC} and {DVBT}, asking for DVBT then DVBC gives
// tuner 1 to DVBT, and DVBC finds no tuner left: conflict. Asked the other way round, DVBC takes
// tuner 1 and DVBT tuner 2, so both fit. The order of the request therefore changes the answer.
TEST_F(TunerModeTest, ConflictIsGreedyFirstFit) {
    const EN_DTV_TYPE T = E_DTV_TYPE_DVBT, C = E_DTV_TYPE_DVBC, S = E_DTV_TYPE_DVBS;
    struct Case {
        const char* what;
        Table table;
        std::vector<EN_DTV_TYPE> wanted;
        bool conflict;
    } cases[] = {
        {"first fit takes tuner 1 for DVBT", {{"DVBT", "DVBC"}, {"DVBT"}}, {T, C}, true},
        {"the other order fits", {{"DVBT", "DVBC"}, {"DVBT"}}, {C, T}, false},
        {"ATV-only row serves nothing digital", {{"ATV"}}, {T}, true},
        {"ATV is skipped within a row", {{"ATV"}, {"ATV", "DVBT"}}, {T}, false},
        {"same standard twice, two tuners", {{"DVBT"}, {"ATV", "DVBT", "DVBC"}}, {T, T}, false},
        {"same standard twice, one tuner", {{"DVBT", "DVBC"}, {"DVBC"}}, {T, T}, true},
        {"two standards of one tuner", {{"DVBT", "DVBC"}, {"ATV"}}, {T, C}, true},
        {"more wants than tuners", {{"DVBT", "DVBC"}, {"DVBT", "DVBC"}}, {T, C, T}, true},
        {"standard nobody serves", {{"DVBT", "DVBC"}}, {S}, true},
        {"empty request", {{"DVBT"}}, {}, false},
        {"empty request, empty table", {}, {}, false},
        {"no tuners", {}, {T}, true},
        {"unknown name after the match is not reached", {{"DVBT", "FOO"}}, {T}, false},
    };
    for (const Case& c : cases) {
        // Assignment replaces the whole table, so no clearing is needed and neither a file nor the
        // SDK plays a part.
        si->m_TunerModeTable = c.table;
        EXPECT_EQ(si->IsDTVRouteConflict(c.wanted), c.conflict) << c.what;
    }
}

// The first row is searched from the left: ATV is skipped, then "dvbt" is looked up and is fatal
// before the good second row is reached. In the case with FOO above, the match comes first and
// ends the search.
TEST_F(TunerModeTest, UnknownNameReachedByConflictCheckIsFatal) {
    si->m_TunerModeTable = {{"ATV", "dvbt"}, {"DVBT"}};
    EXPECT_FATAL(si->IsDTVRouteConflict({E_DTV_TYPE_DVBT}), FatalLine(kByString, 7291));
}

TEST_F(TunerModeTest, SequenceReadsTheFileNamedByTheModel) {
    testsupport::WriteMinimalBoard(board);
    // The model INI of the minimal board names this path under TunerTableName, so the file has to
    // be in place before the sequence runs.
    board.Write("/config/tuner/tuner.ini",
                "[TunerMode]\nTunerNum = 2\nTuner1 = {ATV, DVBT, DVBT2}\nTuner2 = {DVBS, DVBS2}\n");
    si->SetSystemInfo();
    EXPECT_EQ(si->GetTunerModeTable(), (Table{{"ATV", "DVBT", "DVBT2"}, {"DVBS", "DVBS2"}}));
    EXPECT_EQ(si->m_pTunerModeIni, nullptr);  // freed; the table stays
    EXPECT_TRUE(SupportAsks().empty());
}

TEST_F(TunerModeTest, SequenceWithoutTunerFileBuildsTheDefaultRow) {
    // Both ways of having no tuner file, a missing key and a missing file, have to lead to the
    // same default row and not to a fatal error.
    for (bool keyMissing : {false, true}) {
        SCOPED_TRACE(keyMissing ? "no Pip:TunerTableName" : "named file missing");
        // A new instance for each pass, because the table outlives the sequence and a second read
        // would add to it.
        delete si;
        si = SystemInfo::GetInstance();
        testsupport::WriteMinimalBoard(board);
        if (keyMissing) {
            std::string model = board.Read("/config/model/m.ini");
            const std::string key = "TunerTableName = /config/tuner/tuner.ini\n";
            // If the minimal board's text changed, erase() at npos would throw; this stops with a
            // clear failure instead.
            ASSERT_NE(model.find(key), std::string::npos);
            model.erase(model.find(key), key.size());
            board.Write("/config/model/m.ini", model);
        } else {
            board.Remove("/config/tuner/tuner.ini");
        }
        sdkstub::Reset();
        sdkstub::Config().supportedDtvMasks = {2, 64};
        si->SetSystemInfo();
        // Mask 64 brings in both DVBS names and mask 2 brings in DVBC, the same row that a direct
        // read gives for these masks.
        EXPECT_EQ(si->GetTunerModeTable(), (Table{{"ATV", "DVBS", "DVBS2", "DVBC"}}));
    }
}

}  // namespace
