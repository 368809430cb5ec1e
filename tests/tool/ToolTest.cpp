// The systeminfo tool as a user runs it: the built binary on board trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "BoardTree.h"
#include "FatalTest.h"

using nlohmann::json;
using testsupport::BoardTree;
using testsupport::SplitCommandResult;

namespace {

// Keeps stdout and stderr apart, so that a JSON document can be parsed without the log lines the
// library prints. ToolCommandLine does the quoting, so arguments are passed here as plain text,
// empty ones included.
SplitCommandResult Tool(const std::vector<std::string>& args) {
    return testsupport::RunCommandSplit(testsupport::ToolCommandLine(args));
}

// The JSON document on stdout; a test failure (and null) when there is none.
json Document(const SplitCommandResult& r) {
    // The last argument turns exceptions off: bad input yields a discarded value, which the check
    // below reports together with both streams.
    json doc = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "stdout is not one JSON document:\n"
                                     << r.out << "\nstderr:\n"
                                     << r.err;
    return doc.is_discarded() ? json() : doc;
}

// Sets KEY = VALUE in [section] of a board file: replaces the key's line, or
// adds the key right after the section header.
void SetIniValue(const BoardTree& board, const std::string& file, const std::string& section,
                 const std::string& key, const std::string& value) {
    std::istringstream in(board.Read(file));
    std::string out, line, current;
    bool done = false;
    while (std::getline(in, line)) {
        // The key is the text before the first blank, tab or equals sign, so "u32DutyPWM = 5"
        // gives u32DutyPWM. A line without any of these is taken whole, and an indented line gives
        // an empty key and is kept.
        std::string trimmed = line.substr(0, line.find_first_of(" =\t"));
        if (!line.empty() && line[0] == '[') {
            // For "[panel]" the bracket is found at 6, so 5 characters from position 1 are taken:
            // panel.
            current = line.substr(1, line.find(']') - 1);
            out += line + "\n";
            // If the section appears twice, the new line goes under the first header only, while
            // old lines of the key are dropped from both.
            if (current == section && !done) {
                out += key + " = " + value + "\n";
                done = true;
            }
            continue;
        }
        if (current == section && trimmed == key) continue;  // the old value
        out += line + "\n";
    }
    // A failed assertion returns from this helper alone: the file stays as it was and the calling
    // test runs on with a failure recorded.
    ASSERT_TRUE(done) << "no section [" << section << "] in " << file;
    board.Write(file, out);
}

// Drops the lines that start with the key, whatever section they are in, so the key should be
// unique in the file. The checksum trailer is not renewed; a test that needs a valid one runs crc
// update afterwards.
void RemoveLine(const BoardTree& board, const std::string& file, const std::string& key) {
    std::istringstream in(board.Read(file));
    std::string out, line;
    bool removed = false;
    while (std::getline(in, line)) {
        // The character after the key must be a blank, an equals sign or the end of the line.
        // Removing Model_1 therefore leaves a line "Model_10 = x" alone.
        if (line.compare(0, key.size(), key) == 0 &&
            (line.size() == key.size() || line[key.size()] == ' ' || line[key.size()] == '=')) {
            removed = true;
            continue;
        }
        out += line + "\n";
    }
    ASSERT_TRUE(removed) << "no key " << key << " in " << file;
    board.Write(file, out);
}

// Gives the first call of that name, or null. The pointer leads into doc, so the document must be
// kept in a variable for as long as the result is used. doc must hold "calls", since operator[] on
// a const object cannot add a missing key.
const json* FindCall(const json& doc, const std::string& name) {
    for (const json& c : doc["calls"])
        if (c["call"] == name) return &c;
    return nullptr;
}

// Tests that only read use the example board in the source tree directly. Tests that change files
// call Root() first, because board_ is an empty tree until then and an edit would find no file to
// read.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
    }
    // A writable copy of the example board.
    BoardTree board_;
    const std::string& Root() {
        // Copies once per test. A second copy could overwrite the edits a test made between two
        // calls of Root().
        if (!copied_) {
            board_.CopyExampleBoard();
            copied_ = true;
        }
        return board_.Root();
    }

private:
    bool copied_ = false;
};

TEST_F(ToolTest, RunOnExampleBoardPrintsOneJsonDocument) {
    SplitCommandResult r = Tool({"run", "--root", testsupport::ExampleBoardDir(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "ok");
    EXPECT_TRUE(doc["fatal"].is_null());
    ASSERT_TRUE(doc["calls"].is_array());
    // Checked before the loop, which would pass without looking at anything if the list were
    // empty.
    ASSERT_FALSE(doc["calls"].empty());
    for (const json& c : doc["calls"]) {
        EXPECT_TRUE(c["call"].is_string());
        EXPECT_TRUE(c["args"].is_array());
    }
    // The whole object is compared, so an additional member in a call entry would fail here as
    // well as a changed argument.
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
    // regex_match must cover the whole line, so a line is accepted as either a qualified call name
    // or text indented by two blanks. A log line that slipped into stdout would match neither.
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
    // The three header lines pick out the table: the call with first argument 0 and 12 blocks.
    const size_t start = r.out.find(head);
    ASSERT_NE(start, std::string::npos);
    // The listing of this call ends where the next line starting with vapi_ begins. The search
    // cannot hit the call's own name, which has no newline before it within the searched range.
    const size_t end = r.out.find("\nvapi_", start);
    const std::string table = r.out.substr(start, end - start);
    // Found exactly at the end of the header, so the first record follows it without a line
    // between.
    EXPECT_EQ(table.find("  arg2[0] = {u16H_CapStart = "), head.size()) << table.substr(0, 300);
    EXPECT_NE(table.find("\n  arg2[767] = {u16H_CapStart = "), std::string::npos);
    // 12 times 64 is 768 records, numbered 0 to 767, so 767 must be there and 768 must not.
    EXPECT_EQ(table.find("arg2[768]"), std::string::npos);
    // In the long form the members stand inside the braces; one on a line of its own would mean
    // that the short form was used.
    EXPECT_EQ(table.find("\n    u8VCrop_Down = "), std::string::npos);
    // Short tables keep a member per line.
    EXPECT_NE(r.out.find("  arg0[1]:\n    u32DeviceNum = "), std::string::npos);
}

// One way to break a tree and what the tool must say about it. signature and line make up the
// fatal line. file and key are JSON values so that a null pointer becomes JSON null, which the
// document holds when no key was involved.
struct BrokenCase {
    const char* what;
    std::function<void(const BoardTree&)> breakTree;
    const char* signature;
    int line;
    json file, key;  // what the failing step was reading
    const char* named;  // the tool's line naming it, after "was reading "
};

TEST_F(ToolTest, BrokenTreeEndsWithTheFatalLineAndStatus2) {
    const std::string model = "/config/model/Customer_KR55.ini";
    const BrokenCase cases[] = {
        {"no sys.ini", [](const BoardTree& b) { b.Remove("/config/sys.ini"); },
         "void SystemInfo::LoadIniFile()", 6130, "/config/sys.ini", nullptr,
         "/config/sys.ini, which does not load\n"},
        {"sys.ini names no model",
         [](const BoardTree& b) { RemoveLine(b, "/config/sys.ini", "gModelName"); },
         "void SystemInfo::LoadIniFile()", 6212, "/config/sys.ini", "model:gModelName",
         "/config/sys.ini, key model:gModelName, which is missing\n"},
        {"model INI names a missing panel file",
         [&](const BoardTree& b) {
             // The file exists nowhere in the tree, so the panel step fails on loading it. The
             // expected text of this case stops at the colon after the model INI, which leaves the
             // line number there open.
             SetIniValue(b, model, "panel", "m_pPanelName", "/config/panel/none.ini");
         },
         "void SystemInfo::LoadIniFile()", 6269, "/config/panel/none.ini", "panel:m_pPanelName",
         "/config/panel/none.ini, which does not load (named by panel:m_pPanelName in "
         "/config/model/Customer_KR55.ini:"},
        {"model INI without its board key",
         [&](const BoardTree& b) { RemoveLine(b, model, "m_pBoardName"); },
         "void SystemInfo::LoadIniFile()", 6274, model, "board:m_pBoardName",
         "/config/model/Customer_KR55.ini, key board:m_pBoardName, which is missing\n"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so that the damage of one does not reach the next.
        BoardTree broken;
        broken.CopyExampleBoard();
        c.breakTree(broken);
        const std::string fatalLine = "ASSERT FAIL: ./src/SystemInfo " + std::string(c.signature) +
                                      " " + std::to_string(c.line) + "\n";

        SplitCommandResult r = Tool({"run", "--root", broken.Root(), "--json"});
        EXPECT_EQ(r.status, 2);
        json doc = Document(r);
        EXPECT_EQ(doc["status"], "fatal");
        // Compares the complete object, so the four members must be the only ones.
        EXPECT_EQ(doc["fatal"], json({{"signature", c.signature},
                                      {"line", c.line},
                                      {"file", c.file},
                                      {"key", c.key}}));
        EXPECT_TRUE(doc["calls"].is_array());
        // The fatal line, and next the one line naming what the step read.
        EXPECT_NE(r.err.find(fatalLine + "systeminfo: the failing step was reading " + c.named),
                  std::string::npos)
            << r.err;

        // The same tree in text form: the fatal line is again on stderr, and the calls made before
        // the failure are still listed on stdout.
        SplitCommandResult text = Tool({"run", "--root", broken.Root()});
        EXPECT_EQ(text.status, 2);
        EXPECT_NE(text.err.find(fatalLine), std::string::npos) << text.err;
        // rfind with position 0 tests only the start of the text, so this says that the listing
        // begins with this call.
        EXPECT_EQ(text.out.rfind("vapi_system::SetCompileFlag\n", 0), 0u) << text.out;
    }
}

// Every command on trees broken as a board engineer breaks them; the edited
// files of the last two are signed again, so that only the content is wrong.
TEST_F(ToolTest, EveryCommandOnABrokenTreeEndsWithItsStatus) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string model = "/config/model/Customer_KR55.ini";
    const std::string matrix = "/config/ColorMatrix/ColorMatrix.ini";
    const std::string example = testsupport::ExampleBoardDir();
    // Where the configuration ends when the model INI lacks its board key. Commands that run the
    // configuration show this line, while check and crc look at checksums and pass.
    const std::string noBoard = testsupport::FatalLine("void SystemInfo::LoadIniFile()", 6274);
    const std::string badList = testsupport::FatalLine(
        "VAPI_BOOL SystemInfo::ParserColorCorrectionMatrix(short int*, const char*, unsigned char)",
        2210);
    struct Damage {
        const char* what;
        std::function<void(const BoardTree&)> apply;
    };
    // The extra byte spoils the checksum but not the values, so run and diff end with 0 here,
    // while crc check gives 1 and set refuses to edit.
    const Damage trailer = {"damaged trailer",
                            [&](const BoardTree& b) { b.Write(panel, b.Read(panel) + "x"); }};
    const Damage missingKey = {"model without its board key",
                               [&](const BoardTree& b) { RemoveLine(b, model, "m_pBoardName"); }};
    // The key and the trailer are in order and only the second list element is no number. The
    // param command still answers with status 0 on this tree, unlike run, tuners and diff.
    const Damage valueList = {"colour matrix with a bad value", [&](const BoardTree& b) {
                                  SetIniValue(b, matrix, "ColorSpace", "tSDTVYuv2rgb",
                                              "{662, ZZ, 0}");
                              }};
    // damage points at one of the three objects above, which live until the end of the test. The
    // pointer also tells the loop below which damage it has.
    struct Case {
        const Damage* damage;
        std::vector<std::string> args;  // ROOT: the broken tree
        int status;
        std::string shown;  // on stdout or stderr
    };
    const Case cases[] = {
        {&trailer, {"run", "--root", "ROOT", "--json"}, 0, "\"status\": \"ok\""},
        {&trailer, {"check", "--root", "ROOT"}, 0, "restored " + panel + " from /CustomerBackup/"},
        {&trailer, {"crc", "check", "--root", "ROOT", panel, model}, 1, panel + ": INVALID\n"},
        // Not signed over the damage: the backup is whole.
        {&trailer,
         {"set", "--root", "ROOT", "panel", "panel:u32DutyPWM", "77"},
         1,
         "is damaged and not edited"},
        {&trailer, {"diff", example, "ROOT"}, 0, "no differences"},
        {&missingKey, {"run", "--root", "ROOT", "--json"}, 2, noBoard},
        {&missingKey, {"run", "--root", "ROOT"}, 2, noBoard},
        {&missingKey, {"check", "--root", "ROOT"}, 0, "all files and backups valid"},
        {&missingKey, {"crc", "check", "--root", "ROOT", model}, 0, ": valid"},
        {&missingKey,
         {"param", "--root", "ROOT", "--type", "int", "scan:DvbtLockTimeoutMs"},
         2,
         noBoard},
        {&missingKey, {"tuners", "--root", "ROOT"}, 2, noBoard},
        {&missingKey,
         {"set", "--root", "ROOT", "model", "board:m_pBoardName", "/x.ini"},
         1,
         "board:m_pBoardName was not written"},
        {&missingKey, {"diff", example, "ROOT", "--json"}, 2, noBoard},
        {&valueList, {"run", "--root", "ROOT", "--json"}, 2, badList},
        {&valueList, {"check", "--root", "ROOT"}, 0, "all files and backups valid"},
        {&valueList,
         {"param", "--root", "ROOT", "--type", "int", "scan:DvbtLockTimeoutMs"},
         0,
         "value: 2000\n"},
        {&valueList, {"tuners", "--root", "ROOT", "--want", "DVBT"}, 2, badList},
        {&valueList, {"diff", example, "ROOT"}, 2, badList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damage->what) + ": " + testing::PrintToString(c.args));
        BoardTree broken;
        broken.CopyExampleBoard();
        c.damage->apply(broken);
        // The damaged trailer is the point of the first kind and must stay. For the other two both
        // files are signed, although only one was changed, so that one command serves both.
        if (c.damage != &trailer) {
            ASSERT_EQ(Tool({"crc", "update", "--root", broken.Root(), model, matrix}).status, 0);
        }
        // A copy, because the placeholder is replaced by the path of this case's own temporary
        // tree.
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "ROOT") a = broken.Root();
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Both streams are searched together, since a fatal line is on stderr and a result on
        // stdout.
        EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
        // Even a run that ends fatally must leave one complete JSON document on stdout.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) Document(r);
    }
}

TEST_F(ToolTest, UsageErrorsGiveReasonUsageAndStatus2) {
    const std::string dir = testsupport::ExampleBoardDir();
    // Among them are no command at all, an unknown one, options without their value, values out of
    // range and trees that do not exist. The mode name in lower case, dvbt, is refused although
    // DVBT is accepted.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"run", "--bogus"},
        {"run", "--root"},
        {"run", "extra"},
        {"run", "--root", dir, "--project-id", "70000"},
        {"run", "--root", dir, "--dtv", "DVBX"},
        {"run", "--root", dir, "--route", "1"},
        {"run", "--root", dir, "--route", "1=DVBX"},
        {"diff", dir},
        {"diff", dir, dir, dir},
        {"run", "--root", "/nonexistent/board"},
        {"check", "--root", "/nonexistent/board"},
        {"crc", "check", "--root", "/nonexistent/board", "/config/sys.ini"},
        {"set", "--root"},
        {"diff", dir, "/nonexistent/board"},
        {"diff", dir, dir + "/config/sys.ini"},
        {"diff", "--root", dir, dir, dir},
        {"tuners", "--root", dir, "--want", "ATV"},
        {"tuners", "--root", dir, "--want", "dvbt"},
        {"set", "--root", dir},
        {"set", "--root", dir, "colour", "a:b", "1"},
        {"set", "--root", dir, "panel", "panel:x"},
        {"set", "--root", dir, "panel", "nosection", "1"},
        {"set", "--root", dir, "model-name"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += " " + a;
        SCOPED_TRACE("systeminfo" + shown);
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, 2);
        // Nothing may reach stdout, so a script that reads the result does not take the usage text
        // for one.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: systeminfo"), std::string::npos) << r.err;
        // The reason comes first, on one line.
        EXPECT_NE(r.err.find("\n"), 0u);
    }
}

TEST_F(ToolTest, EveryCommandHasHelp) {
    SplitCommandResult all = Tool({"--help"});
    ASSERT_EQ(all.status, 0);
    std::vector<std::string> names;
    // The commands are taken from the help text itself, so one added there is tested without a
    // change here. The 10 skips "commands:" and its newline, and the list ends at the first empty
    // line.
    std::istringstream in(all.out.substr(all.out.find("commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // Guards the loop below, which would pass without checking anything if the list were read as
    // empty.
    ASSERT_GE(names.size(), 3u) << all.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SplitCommandResult r = Tool({name, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: systeminfo " + name, 0), 0u) << r.out;
    }
}

TEST_F(ToolTest, DiffShowsExactlyTheChangedPanelMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    // A single member changes, so one call with one member is all that diff may list. The file is
    // not signed again, and the diff has nothing to say about that.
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
    // The argument's number is left open; only the path of the member below it is fixed.
    EXPECT_TRUE(
        std::regex_match(m["member"].get<std::string>(), std::regex("arg[0-9]+\\.u32DutyPWM")))
        << m["member"];
    // a is the tree named first on the command line and b the second, here the edited copy.
    EXPECT_EQ(m["b"], 12345);
    EXPECT_NE(m["a"], 12345);

    SplitCommandResult text = Tool({"diff", testsupport::ExampleBoardDir(), board_.Root()});
    EXPECT_EQ(text.status, 1);
    // The member path and the old value come from the JSON answer, so both forms are checked
    // against each other and the example's own value is not written into the test.
    EXPECT_EQ(text.out, "vapi_syscfg_fetch::SetPanelInfoCfg\n  " + m["member"].get<std::string>() +
                            " = " + m["a"].dump() + " -> 12345\n");
}

TEST_F(ToolTest, DiffOfACopyFindsNothing) {
    // Paths under each tree compare as board paths, so a copy is the same.
    SplitCommandResult r = Tool({"diff", testsupport::ExampleBoardDir(), Root(), "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "same");
    // An empty list, not null, so a reader can loop over it without a special case.
    EXPECT_EQ(doc["calls"], json::array());
    EXPECT_EQ(doc["a"]["status"], "ok");
    EXPECT_EQ(doc["b"]["status"], "ok");
}

TEST_F(ToolTest, DiffAgainstABrokenTreeReportsItsFatalError) {
    Root();
    // Without the model name the configuration ends while it loads its files, so this tree makes
    // fewer calls than the example.
    RemoveLine(board_, "/config/sys.ini", "gModelName");
    SplitCommandResult r = Tool({"diff", testsupport::ExampleBoardDir(), Root(), "--json"});
    // The fatal status 2 takes precedence over the 1 that differences alone would give.
    EXPECT_EQ(r.status, 2);
    json doc = Document(r);
    EXPECT_EQ(doc["status"], "fatal");
    EXPECT_TRUE(doc["a"]["fatal"].is_null());
    EXPECT_EQ(doc["b"]["fatal"]["line"], 6212);
    // The calls the broken tree never reached are there on one side only.
    ASSERT_FALSE(doc["calls"].empty());
    // Up to the failure the two runs agree, and equal calls are not listed. What remains are calls
    // with a null b side.
    for (const json& c : doc["calls"]) EXPECT_TRUE(c["b"].is_null()) << c.dump();
    EXPECT_NE(r.err.find("ASSERT FAIL: ./src/SystemInfo void SystemInfo::LoadIniFile() 6212"),
              std::string::npos)
        << r.err;
}

TEST_F(ToolTest, CmdlineOptionStandsInForTheTreesOwnAndLeavesItUntouched) {
    // The tree's own command line asks for factory panel 2, which it lacks.
    const std::string own = "console=ttyS0 FAC_BOOT=P:2; quiet\n";
    Root();
    board_.Write("/proc/cmdline", own);
    // Without the option the tree's own file is read, and the missing factory panel ends the run
    // at the panel step.
    SplitCommandResult fromTree = Tool({"run", "--root", Root(), "--json"});
    EXPECT_EQ(fromTree.status, 2);
    EXPECT_EQ(Document(fromTree)["fatal"]["line"], 6269);

    // The given line has no FAC_BOOT entry, so the same tree now configures to its end: the option
    // replaces the file's text and is not added to it.
    SplitCommandResult given =
        Tool({"run", "--root", Root(), "--json", "--cmdline", "console=ttyS0 quiet"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(Document(given)["status"], "ok");

    // The other way round: the example board completes without the option, and the factory entry
    // given here makes it fail.
    SplitCommandResult factory = Tool(
        {"run", "--root", testsupport::ExampleBoardDir(), "--json", "--cmdline", "FAC_BOOT=P:1;"});
    EXPECT_EQ(factory.status, 2);
    EXPECT_EQ(Document(factory)["fatal"]["line"], 6269);
    EXPECT_NE(factory.err.find("Field_P = 1"), std::string::npos) << factory.err;

    // The option must work without writing to the tree: the copy keeps its own line, and no
    // cmdline file appears in the source tree.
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
        // The options of the case follow the fixed part; an empty list leaves the flash without an
        // identifier.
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

TEST_F(ToolTest, TunersTableAndConflicts) {
    SplitCommandResult example = Tool({"tuners", "--root", testsupport::ExampleBoardDir()});
    EXPECT_EQ(example.status, 0) << example.err;
    // The order within a line is part of the expected text, as is the numbering of tuners from 1.
    EXPECT_EQ(example.out, "2 tuners\n  tuner 1: ATV DVBT DVBT2 DVBC\n  tuner 2: DVBS DVBS2\n");

    Root();
    // Both tuners offer DVBT but only the first offers DVBC, so the result depends on the order of
    // the requests.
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
    // With DVBC first, tuner 1 is taken by it and DVBT fits on tuner 2. Two DVBT requests take
    // both tuners and a third finds none. No tuner offers ISDB, and an empty request cannot
    // conflict.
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
    // A conflict gives status 1 in JSON form too, so a script can test it without parsing.
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(Document(j), json::parse(R"({"tuners": [["ATV", "DVBT", "DVBC"], ["ATV", "DVBT"]],
                                          "want": ["DVBT", "DVBC"], "conflict": true})"));
}

TEST_F(ToolTest, TunersWithoutModeFileFollowTheSdkSupportAndRoutes) {
    Root();
    // Without this key there is no mode table to read, and the answer is built from the standards
    // given by --dtv.
    RemoveLine(board_, "/config/model/Customer_KR55.ini", "TunerTableName");
    // Names and numbers can be mixed: --dtv takes a hexadecimal value beside a name, and the route
    // given as 16 is shown as ISDB.
    SplitCommandResult r = Tool({"tuners", "--root", Root(), "--dtv", "DVBC,0x40", "--route",
                                 "0=DVBT2", "--route", "3=16"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 tuner\n  tuner 1: ATV DVBS DVBS2 DVBC\nroute 0: DVBT2\nroute 3: ISDB\n");

    // A route mask the library does not know ends the configuration.
    SplitCommandResult bad = Tool({"tuners", "--root", Root(), "--route", "1=3"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("GetDTVRouteEnumByRouteIndex(U8) const 7330"), std::string::npos)
        << bad.err;
}

// The member of the first call of that name whose path ends in member, from
// a run of the tree.
json RunMember(const std::string& root, const std::string& call, size_t arg,
               const std::string& member) {
    SplitCommandResult r = Tool({"run", "--root", root, "--json"});
    // A run that fails is recorded here, but the lookup goes on, because EXPECT does not return.
    EXPECT_EQ(r.status, 0) << r.err;
    json doc = Document(r);
    const json* c = FindCall(doc, call);
    if (c == nullptr || (*c)["args"].size() <= arg) {
        ADD_FAILURE() << "no call " << call << " with argument " << arg;
        return json();
    }
    // A member that the argument does not have gives null, so the caller's comparison fails
    // instead of throwing. The argument itself must be an object, since value() throws for other
    // types.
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
    // A second mark beside u32DutyPWM, so that the switch of the model can be seen in another
    // member.
    SetIniValue(board_, "/config/panel/PNL_B.ini", "panel", "u16DivPWM", "7");
    // Both new files were changed after they were copied, and set does not edit a file with a
    // damaged trailer.
    for (const char* file : {"/config/panel/PNL_B.ini", "/config/model/Customer_B.ini"})
        ASSERT_EQ(Tool({"crc", "update", "--root", Root(), file}).status, 0);

    struct Case {
        std::vector<std::string> args;
        std::string file, key, value;
        size_t arg;  // argument of SetPanelInfoCfg that shows the edit
        const char* member;
        json expected;
    };
    // The cases build on each other in one tree, so their order matters. The first writes 500 into
    // the first panel file. The second selects Customer_B, whose panel is PNL_B with 7. The third
    // points Customer_B at the first panel, where the 500 is found again. The last goes back to
    // PNL_B and its 222.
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
        // The trailer is checked by a separate command, not just by the message of set.
        EXPECT_EQ(Tool({"crc", "check", "--root", Root(), c.file}).status, 0);
        // A full run shows that the edit reaches the SDK call and not only the file.
        EXPECT_EQ(RunMember(Root(), panelInfo, c.arg, c.member), c.expected);
    }
}

TEST_F(ToolTest, SetThatDoesNotTakeExits1AndLeavesTheFile) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    const std::string before = board_.Read(panel);
    SplitCommandResult missing = Tool({"set", "--root", Root(), "panel", "panel:noSuchKey", "1"});
    // set changes keys that exist and does not add new ones, so an unknown key gives status 1.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ERROR: The key is empty."), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("panel:noSuchKey was not written"), std::string::npos)
        << missing.err;
    EXPECT_EQ(board_.Read(panel), before);

    // Selection by project id: the edit needs the identifier the set read.
    SetIniValue(board_, "/config/sys.ini", "select_model_via_project_id", "bEnabled", "1");
    // The edit above spoiled the trailer of sys.ini. Signed again, the file can be edited, and the
    // failure below comes from the missing identifier alone.
    ASSERT_EQ(Tool({"crc", "update", "--root", Root(), "/config/sys.ini"}).status, 0);
    const std::string target = "/config/model/Customer_KR55.ini";
    SplitCommandResult noId = Tool({"set", "--root", Root(), "model-name", target});
    EXPECT_EQ(noId.status, 1);
    EXPECT_NE(noId.err.find("ERROR: The project id is wrong."), std::string::npos) << noId.err;
    EXPECT_NE(noId.err.find("--project-id"), std::string::npos) << noId.err;

    // With identifier 2 the edit goes to Model_2 and not to gModelName. This test does not create
    // the file it names, and the value is written all the same.
    SplitCommandResult withId = Tool(
        {"set", "--root", Root(), "--project-id", "2", "model-name", "/config/model/other.ini"});
    EXPECT_EQ(withId.status, 0) << withId.out << withId.err;
    EXPECT_EQ(withId.out,
              "/config/sys.ini: select_model_via_project_id:Model_2 = "
              "\"/config/model/other.ini\", checksum trailer valid\n");
}

}  // namespace

namespace {

// The value is written either way; only one that the member cannot hold
// draws the warning, naming file, line and what the SDK receives.
TEST_F(ToolTest, SetWarnsWhenTheValueDoesNotFitItsMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    SplitCommandResult wide = Tool({"set", "--root", Root(), "panel", "panel:m_wPanelWidth", "70000"});
    // A value that does not fit is a warning and not an error, so the status stays 0 and the file
    // receives the text as given.
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(wide.out, panel + ": panel:m_wPanelWidth = \"70000\", checksum trailer valid\n");
    // A 16-bit member keeps the remainder by 65536, and 70000 - 65536 is 4464. The 49 is the line
    // of the key in the example's panel file, so lines added above it there change this text.
    EXPECT_NE(wide.err.find("systeminfo set: warning: " + panel +
                            ":49: m_wPanelWidth = 70000 does not fit its 16-bit member: the SDK "
                            "receives 4464\n"),
              std::string::npos)
        << wide.err;
    // Confirms the number in the warning against what the run really passes to the SDK.
    EXPECT_EQ(RunMember(Root(), "vapi_syscfg_fetch::SetPanelInfoCfg", 0, "m_wPanelWidth"), 4464);

    // The largest value of 16 bits, so the warning must begin only above it.
    SplitCommandResult fits = Tool({"set", "--root", Root(), "panel", "panel:m_wPanelWidth", "65535"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(fits.err.find("warning"), std::string::npos) << fits.err;
}

}  // namespace

namespace {

// Each member names the line its value came from, the text as written and
// the width it was cut to, or the default a missing key took.
TEST_F(ToolTest, RunExplainNamesTheSourceOfEachMember) {
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    Root();
    // SetIniValue moves the key to just below the section header, so its line number is not the
    // one of the example file and is counted below.
    SetIniValue(board_, panel, "panel", "m_wPanelWidth", "70000");
    RemoveLine(board_, panel, "m_bPanelDither");
    ASSERT_EQ(Tool({"crc", "update", "--root", Root(), panel}).status, 0);
    // The backup gets the same edited content, so file and backup agree.
    board_.Write("/CustomerBackup/panel/PNL_KR55_1920x1080.ini", board_.Read(panel));
    int widthLine = 0;
    {
        std::istringstream in(board_.Read(panel));
        std::string line;
        // Lines are counted from 1, and the loop ends once the key is found. If it is not found,
        // widthLine stays 0 and the assertion below stops the test.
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
    // sources runs parallel to args: the entry at an index describes the members of the argument
    // at the same index.
    const json& sources = (*call)["sources"][0];
    EXPECT_EQ(sources["m_wPanelWidth"], json({{"file", panel},
                                              {"line", widthLine},
                                              {"key", "panel:m_wPanelWidth"},
                                              {"written", "70000"},
                                              {"width", 16}}));
    // For a text member the written form and the value passed are the same, which is compared
    // without naming the panel.
    EXPECT_EQ(sources["m_pPanelName"]["written"], (*call)["args"][0]["m_pPanelName"]);
    ASSERT_TRUE(sources["m_bPanelDither"].contains("default")) << sources["m_bPanelDither"];
    // A missing key has no line to point at, so the entry holds a sentence that names the key, the
    // file and the default.
    EXPECT_NE(sources["m_bPanelDither"]["default"].get<std::string>().find(
                  "panel:m_bPanelDither is missing in " + panel + ": the step takes its default 1"),
              std::string::npos);
    EXPECT_EQ((*call)["args"][0]["m_bPanelDither"], 1);
    // Calls without records carry null per argument.
    EXPECT_EQ(doc["calls"][0]["sources"], json::array({nullptr}));

    SplitCommandResult text = Tool({"run", "--root", Root(), "--explain"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text form puts the same facts on the member's line: the value passed, then file and
    // line, the text as written and the width.
    EXPECT_NE(text.out.find("    m_wPanelWidth = 4464  <- " + panel + ":" +
                            std::to_string(widthLine) +
                            " panel:m_wPanelWidth = \"70000\", cut to 16 bits\n"),
              std::string::npos)
        << text.out.substr(0, 2000);
}

}  // namespace

namespace {

// The identifier the set holds after start-up is 1 to 65534: the ends and a
// word are usage errors, before anything reads the tree.
TEST_F(ToolTest, ModelIndexOutsideItsRangeIsAUsageError) {
    const std::string dir = testsupport::ExampleBoardDir();
    for (const char* command : {"check", "set"}) {
        for (const char* id : {"0", "65535", "abc"}) {
            SCOPED_TRACE(std::string(command) + " --project-id " + id);
            std::vector<std::string> args = {command, "--root", dir, "--project-id", id};
            // set needs something to edit; with these arguments the identifier is the only thing
            // wrong with the command.
            if (std::string(command) == "set") args.insert(args.end(), {"model-name", "/x.ini"});
            SplitCommandResult r = Tool(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            // The message must stand at the very start of stderr, with the usage of this command
            // directly after it.
            EXPECT_EQ(r.err.rfind(std::string("systeminfo ") + command +
                                      ": --project-id needs a number from 1 to 65534, not '" + id +
                                      "'\nusage: systeminfo " + command,
                                  0),
                      0u)
                << r.err;
        }
    }
    // The range's own ends are taken.
    for (const char* id : {"1", "65534"}) {
        // Runs on the copy, since a check that passes the argument test may write repairs into the
        // tree.
        SplitCommandResult ok = Tool({"check", "--root", Root(), "--project-id", id});
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_EQ(ok.out, "all files and backups valid\n");
    }
}

}  // namespace

namespace {

TEST_F(ToolTest, QuietKeepsOnlyTheFatalLinesAndDoubleDashEndsTheOptions) {
    const std::string example = testsupport::ExampleBoardDir();
    SplitCommandResult loud = Tool({"run", "--root", example});
    SplitCommandResult quiet = Tool({"run", "-q", "-r", example});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_NE(loud.err, "");
    EXPECT_EQ(quiet.err, "");
    // Only the log is silenced: the listing must be the same to the last character. The short
    // forms -q and -r are tried on the way.
    EXPECT_EQ(quiet.out, loud.out);

    Root();
    RemoveLine(board_, "/config/model/Customer_KR55.ini", "m_pBoardName");
    SplitCommandResult fatal = Tool({"tuners", "--quiet", "--root", Root()});
    EXPECT_EQ(fatal.status, 2);
    // The comparison is exact, so --quiet must leave the fatal line and the line naming the
    // failing key, and nothing else.
    EXPECT_EQ(fatal.err, testsupport::FatalLine("void SystemInfo::LoadIniFile()", 6274) +
                             "systeminfo: the failing step was reading "
                             "/config/model/Customer_KR55.ini, key board:m_pBoardName, which is "
                             "missing\n");

    // A value that looks like an option, after "--".
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    SplitCommandResult dashed =
        Tool({"set", "--root", Root(), "panel", "panel:m_pPanelName", "--", "--x"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, panel + ": panel:m_pPanelName = \"--x\", checksum trailer valid\n");
    // The same value without the double dash is read as an option, so the command ends as a usage
    // error and not as an edit.
    SplitCommandResult unknown = Tool({"set", "--root", Root(), "panel", "panel:m_pPanelName", "--x"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("systeminfo set: unknown option '--x'\n", 0), 0u) << unknown.err;
}

}  // namespace
