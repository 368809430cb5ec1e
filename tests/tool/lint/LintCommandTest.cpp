// systeminfo lint on copies of the example board: clean as it stands, and
// one finding, at the right place, for each fault planted in it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BoardTree.h"

namespace {

using nlohmann::json;

// 1-based line of the first line starting with prefix; 0 when none does.
int LineStarting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.compare(0, prefix.size(), prefix) == 0) return n;
    return 0;
}

class LintCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
        board.CopyExampleBoard();
    }
    testsupport::SplitCommandResult Tool(const std::vector<std::string>& args) const {
        return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
    }
    json Lint(int* status) const {
        testsupport::SplitCommandResult r = Tool({"lint", "--root", board.Root(), "--json"});
        *status = r.status;
        return json::parse(r.out);
    }
    // Re-signed as the example script does, and its backup (if any) made equal.
    void Sign(const std::string& path, const std::string& backup = "") const {
        std::string text = board.Read(path);
        text.erase(text.size() - 12);  // the old trailer
        board.Write(path, text);
        ASSERT_EQ(Tool({"crc", "update", "--root", board.Root(), path}).status, 0);
        if (!backup.empty()) board.Write(backup, board.Read(path));
    }
    void Edit(const std::string& path, const std::string& from, const std::string& to) const {
        std::string text = board.Read(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        board.Write(path, text.replace(at, from.size(), to));
    }

    testsupport::BoardTree board;
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string model = "/config/model/Customer_KR55.ini";
    const std::string matrix = "/config/ColorMatrix/ColorMatrix.ini";
};

TEST_F(LintCommandTest, ExampleBoardHasNothingAboveNote) {
    // Notes only when asked for: by default the clean tree prints nothing.
    testsupport::SplitCommandResult quiet = Tool({"lint", "--root", board.Root(), "--werror"});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
    testsupport::SplitCommandResult r = Tool({"lint", "--root", board.Root(), "--notes"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Tool({"lint", "-v", "--root", board.Root()}).out, r.out);
    std::istringstream in(r.out);
    std::string line;
    int lines = 0;
    for (; std::getline(in, line); ++lines) {
        EXPECT_EQ(line.compare(0, board.Root().size(), board.Root()), 0) << line;
        EXPECT_NE(line.find(": note: "), std::string::npos) << line;
    }
    EXPECT_GT(lines, 0);  // the example leaves keys to their defaults
}

TEST_F(LintCommandTest, EachPlantedFaultGivesOneFindingInPlace) {
    int status = -1;
    const json before = Lint(&status);
    ASSERT_EQ(status, 0);
    auto identity = [](const json& f) {
        return std::make_tuple(f["file"].get<std::string>(), f["severity"].get<std::string>(),
                               f["kind"].get<std::string>(), f["key"].dump(),
                               f["message"].get<std::string>());
    };
    std::set<decltype(identity(before[0]))> baseline;
    for (const json& f : before) baseline.insert(identity(f));

    // Value too wide for its 16-bit member, a typo, an unknown boolean.
    Edit(panel, "m_wPanelWidth                  = 1920", "m_wPanelWidth                  = 70000");
    Edit(panel, "m_wPanelHeight ", "m_wPanelHieght ");
    Edit(panel, "m_bPanelDither                 = 1", "m_bPanelDither                 = maybe");
    Sign(panel, "/CustomerBackup/panel/PNL_KR55_1920x1080.ini");
    // A per-source matrix that falls back, a key that takes its default.
    Edit(matrix, "tATVColorCorrectionMatrix", "; tATVColorCorrectionMatrix");
    Sign(matrix, "/CustomerBackup/ColorMatrix/ColorMatrix.ini");
    Edit(model, "AVSyncDelay ", "; AVSyncDelay ");
    // A keypad list with one item more than its eight levels.
    Edit(model, "A6, 00, 00}", "A6, 00, 00, 46}");
    // A byte list item at the byte's top fits; one past it does not.
    Edit(model, "94, B0, 00, 00}", "94, B0, FF, 00}");
    Edit(model, "u8KeyCode_2                    = {00, 00,",
         "u8KeyCode_2                    = {00, 100,");
    Sign(model, "/CustomerBackup/model/Customer_KR55.ini");
    // A customer DLC file with a line iniparser cannot read: the model's is used.
    board.Write("/Customer/DLC/DLC.ini", "[DLC_0]\n; " + std::string(1100, 'x') +
                                             "\nno value here\ntLumaCurve = {1}\n#@CRC=0x0000");
    Sign("/Customer/DLC/DLC.ini");
    // A DLC set after a gap in the numbering, never read.
    Edit("/config/DLC/DLC.ini", "[DLC_2]", "[DLC_5]");
    Sign("/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini");
    // A damaged trailer; a valid backup that is not the file's copy.
    board.Write("/config/pcmode/PcModeTimingTable.ini",
                board.Read("/config/pcmode/PcModeTimingTable.ini") + "x");
    Edit("/CustomerBackup/DLC/DLC.ini", "[DLC_0]", "[DLC_0]\n; an older copy");
    Sign("/CustomerBackup/DLC/DLC.ini");

    const std::string planted = board.Read(panel);
    const std::string pcmodeBefore = board.Read("/config/pcmode/PcModeTimingTable.ini");
    const json after = Lint(&status);
    EXPECT_EQ(status, 1);  // the syntax error and the trailer are errors
    std::vector<json> found;
    for (const json& f : after)
        if (!baseline.count(identity(f))) found.push_back(f);

    const std::string matrixText = board.Read(matrix);
    struct Expected {
        std::string file;
        int line;
        const char* severity;
        const char* kind;
        const char* text;  // part of the message
    };
    const Expected expected[] = {
        {panel, LineStarting(planted, "m_bPanelDither"), "warning", "value",
         "'maybe' is not a boolean"},
        {panel, LineStarting(planted, "m_wPanelWidth"), "warning", "value",
         "m_wPanelWidth = 70000 does not fit its 16-bit member: the SDK receives 4464"},
        {panel, LineStarting(planted, "m_wPanelHieght"), "warning", "unknown-key",
         "did you mean m_wPanelHeight?"},
        {matrix, LineStarting(matrixText, "[ColorCorrection]"), "note", "missing-key",
         "tATVColorCorrectionMatrix is missing: the step uses the default correction matrix"},
        {model, LineStarting(board.Read(model), "[MISC]"), "note", "missing-key",
         "MISC:AVSyncDelay is missing: the step takes its default 0"},
        {model, LineStarting(board.Read(model), "u8KeyCode_1"), "warning", "value",
         "u8KeyCode_1: 9 items for a member of 8: the last 1 are ignored"},
        {model, LineStarting(board.Read(model), "u8KeyCode_2"), "warning", "value",
         "u8KeyCode_2: item 2 (100) does not fit a byte: the SDK receives 0"},
        {"/Customer/DLC/DLC.ini", 3, "error", "syntax",
         "syntax error ('no value here'): the whole file does not load; the start-up goes on "
         "without it"},
        {"/config/pcmode/PcModeTimingTable.ini", LineStarting(pcmodeBefore, "#@CRC"), "error",
         "trailer", "restores /CustomerBackup/pcmode/PcModeTimingTable.ini over this file"},
        {"/CustomerBackup/DLC/DLC.ini", 1, "warning", "backup", "differs from /config/DLC/DLC.ini"},
        {"/config/DLC/DLC.ini", LineStarting(board.Read("/config/DLC/DLC.ini"), "[DLC_5]"),
         "warning", "unknown-key",
         "no step reads [DLC_5]: the list ends at the first gap, where DLC_2:tLumaCurve"},
    };
    EXPECT_EQ(found.size(), sizeof expected / sizeof expected[0]) << json(found).dump(2);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        int matches = 0;
        for (const json& f : found) {
            if (f["message"].get<std::string>().find(e.text) == std::string::npos) continue;
            ++matches;
            EXPECT_EQ(f["file"], e.file) << "the document names board paths";
            EXPECT_EQ(f["line"], e.line);
            EXPECT_EQ(f["severity"], e.severity);
            EXPECT_EQ(f["kind"], e.kind);
        }
        EXPECT_EQ(matches, 1) << json(found).dump(2);
    }
    // Linting changes nothing, the damaged file included.
    EXPECT_EQ(board.Read("/config/pcmode/PcModeTimingTable.ini"), pcmodeBefore);
    EXPECT_EQ(board.Read(panel), planted);
}

// A key moved under another section: the step reading it there gets its
// default, and only the warning says so; --werror makes it fail.
TEST_F(LintCommandTest, KeyUnderAnotherSectionIsAWarningNamingTheSectionReadFrom) {
    const std::string text = board.Read(panel);
    const std::string width = "m_wPanelWidth                  = 1920\n";
    ASSERT_NE(text.find(width), std::string::npos);
    std::string moved = text;
    moved.erase(moved.find(width), width.size());
    moved.insert(moved.find("\n", moved.find("[IniVersion]")) + 1, width);
    board.Write(panel, moved);
    Sign(panel, "/CustomerBackup/panel/PNL_KR55_1920x1080.ini");

    testsupport::SplitCommandResult r = Tool({"lint", "--root", board.Root()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, board.Root() + panel + ":" +
                         std::to_string(LineStarting(board.Read(panel), "m_wPanelWidth")) +
                         ": warning: no step reads m_wPanelWidth in [IniVersion]; a step reads it "
                         "in [panel], where it is missing and takes its default 0\n");
    EXPECT_EQ(Tool({"lint", "--root", board.Root(), "--werror"}).status, 1);

    // JSON keeps every finding, the notes with their severity included.
    int status = -1;
    const json all = Lint(&status);
    EXPECT_EQ(status, 0);
    std::set<std::string> severities;
    for (const json& f : all) severities.insert(f["severity"].get<std::string>());
    EXPECT_EQ(severities, (std::set<std::string>{"note", "warning"}));
    // The missing key's own note gives way to the warning that explains it.
    for (const json& f : all) EXPECT_NE(f["key"], "panel:m_wPanelWidth") << f.dump();
}

// What the key reference adds: the width of a member whose step noted none,
// the condition of a key this configuration does not read, and the key a
// slip of the pen meant among those read only under a condition.
TEST_F(LintCommandTest, TheKeyReferenceGivesWidthsConditionsAndNearKeys) {
    Edit(model, "IR1HeaderCode0                 = 0x", "IR1HeaderCode0                 = 0x1");
    Edit(model, "keypadSelect                   = 1", "keypadSelect                   = 0");
    Edit(model, "u8KeyCode_2 ", "u8KeyCod_2  ");
    Sign(model, "/CustomerBackup/model/Customer_KR55.ini");
    const std::string text = board.Read(model);
    int status = -1;
    const json all = Lint(&status);
    EXPECT_EQ(status, 0);
    struct Expected {
        const char* key;
        const char* severity;
        const char* message;
    };
    const Expected expected[] = {
        {"IR_HEADER_CODE:IR1HeaderCode0", "warning",
         "does not fit its 8-bit member: the SDK receives"},
        {"keypad_ext_1:u8keythreshold_1", "note",
         "no step reads u8KeyThreshold_1 in [Keypad_Ext_1] on this board's configuration: it is "
         "read only when KEYPAD:keypadSelect is 1 to 4"},
        {"keypad_ext_1:u8keycod_2", "note",
         "no step reads u8KeyCod_2 in [Keypad_Ext_1] on this board's configuration; did you mean "
         "Keypad_Ext_<n>:u8KeyCode_<n>? It is read only when KEYPAD:keypadSelect is 1 to 4"},
    };
    for (const Expected& e : expected) {
        const json* found = nullptr;
        for (const json& f : all)
            if (f["key"] == e.key) found = &f;
        ASSERT_NE(found, nullptr) << e.key << "\n" << all.dump(1);
        EXPECT_EQ((*found)["severity"], e.severity) << e.key;
        EXPECT_NE((*found)["message"].get<std::string>().find(e.message), std::string::npos)
            << (*found)["message"];
    }
}

// A signed file that does not parse is damaged: the start-up check puts its
// good backup back before anything loads it, and the lint says so.
TEST_F(LintCommandTest, FileThatDoesNotLoadNamesTheBackupRestoredOverIt) {
    const std::string dlc = "/config/DLC/DLC.ini";
    Edit(dlc, "[DLC_0]", "[DLC_0]\nno value here");
    Sign(dlc);
    const std::string broken = board.Read(dlc);
    testsupport::SplitCommandResult r = Tool({"lint", "--root", board.Root()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(board.Root() + dlc + ":" +
                         std::to_string(LineStarting(broken, "no value here")) +
                         ": error: syntax error ('no value here'): the whole file does not load; "
                         "the start-up restores it from /CustomerBackup/DLC/DLC.ini first\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(board.Read(dlc), broken);
}

TEST_F(LintCommandTest, FatalErrorIsTheOneErrorAtTheKeyThatCausesIt) {
    struct Case {
        const char* name;
        std::string file, from, to;
        const char* at;  // the line that starts with this names the place
        std::string message;
    };
    const Case cases[] = {
        {"required key missing", model, "PQBinPathName ", "; PQBinPathName ", "[panel]",
         "required key panel:PQBinPathName is missing: the configuration stops (ASSERT FAIL "
         "VAPI_BOOL SystemInfo::PreLoadSystemIni() 1445)"},
        {"list longer than its member", "/config/DLC/DLC.ini", "= {0x08, 0x18",
         "= {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0x08, 0x18", "tLumaCurve ",
         "the step refuses the value of DLC_0:tLumaCurve: the configuration stops: \"WRONG DCL "
         "TABLE FORMAT FROM INI FILE\" (ASSERT FAIL VAPI_BOOL SystemInfo::ParserDCLCurve("},
        {"named file missing", model, "/config/board.ini", "/config/none.ini", "m_pBoardName",
         "names /config/none.ini, which does not load: the configuration stops (ASSERT FAIL void "
         "SystemInfo::LoadIniFile() 6276)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string backup = c.file == model ? "/CustomerBackup/model/Customer_KR55.ini"
                                                   : "/CustomerBackup/DLC/DLC.ini";
        const std::string original = board.Read(c.file);
        Edit(c.file, c.from, c.to);
        Sign(c.file, backup);
        testsupport::SplitCommandResult r = Tool({"lint", "--root", board.Root()});
        EXPECT_EQ(r.status, 1);
        const std::string where =
            board.Root() + c.file + ":" + std::to_string(LineStarting(board.Read(c.file), c.at));
        EXPECT_NE(r.out.find(where + ": error: " + c.message), std::string::npos) << r.out;
        size_t errors = 0;
        for (size_t at = 0; (at = r.out.find(": error: ", at)) != std::string::npos; ++at) ++errors;
        EXPECT_EQ(errors, 1u) << r.out;
        EXPECT_EQ(r.out.find(": warning: "), std::string::npos) << r.out;
        // Steps after the stop did not run: their keys are not called unknown.
        EXPECT_EQ(r.out.find("no step reads"), std::string::npos) << r.out;
        board.Write(c.file, original);
        board.Write(backup, original);
    }
    EXPECT_EQ(Tool({"lint", "--root", board.Root(), "extra"}).status, 2);
}

}  // namespace
