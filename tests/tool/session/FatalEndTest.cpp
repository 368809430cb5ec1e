// How a fatal configuration error ends each command: its line, what the
// failing step was reading, and exit status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "FatalTest.h"
#include "ToolRun.h"

using namespace tooltest;

namespace {

// Damages fresh copies of the example board in known ways and checks how the tool's commands end:
// exit status, messages and, with --json, the printed document. Both tests walk a table; a row
// gets its own BoardTree, its damage is applied by a stored function, and the tool then runs on
// the result, so one row's edits do not reach the next. The first test ties a damage to the exact
// place where run stops, the second crosses a few damages with many commands.
struct BrokenCase {
    const char* what;
    // A std::function, since some rows capture the model path by reference, which a plain function
    // pointer cannot hold. It runs while that path is still in scope.
    std::function<void(const BoardTree&)> breakTree;
    const char* signature;
    int line;
    // Held as json so that a row can give null: when sys.ini itself is gone there is no key to
    // name, and the document must say null too.
    json file, key;     // what the failing step was reading
    // Matched as a prefix of what follows. Rows that end in a newline fix the whole line; the one
    // that ends in a colon leaves the rest of its line open.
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
        BoardTree broken;
        broken.CopyExampleBoard();
        c.breakTree(broken);
        // The first row gives "ASSERT FAIL: ./src/SystemInfo void SystemInfo::LoadIniFile() 6130"
        // and a newline. That newline matters below, where the next message is joined to it to
        // prove that the two lines are adjacent.
        const std::string fatalLine = "ASSERT FAIL: ./src/SystemInfo " + std::string(c.signature) +
                                      " " + std::to_string(c.line) + "\n";

        SplitCommandResult r = Tool({"run", "--root", broken.Root(), "--json"});
        EXPECT_EQ(r.status, 2);
        json doc = Document(r);
        EXPECT_EQ(doc["status"], "fatal");
        // Comparing the full object also catches members that should not be there.
        EXPECT_EQ(
            doc["fatal"],
            json({{"signature", c.signature}, {"line", c.line}, {"file", c.file}, {"key", c.key}}));
        EXPECT_TRUE(doc["calls"].is_array());
        // The fatal line, and next the one line naming what the step read.
        EXPECT_NE(r.err.find(fatalLine + "systeminfo: the failing step was reading " + c.named),
                  std::string::npos)
            << r.err;

        SplitCommandResult text = Tool({"run", "--root", broken.Root()});
        EXPECT_EQ(text.status, 2);
        EXPECT_NE(text.err.find(fatalLine), std::string::npos) << text.err;
        // Calls made before the failure are still printed: the output has to begin with this one
        // although the run ends with status 2.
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
    const std::string noBoard = testsupport::FatalLine("void SystemInfo::LoadIniFile()", 6274);
    const std::string badList = testsupport::FatalLine(
        "VAPI_BOOL SystemInfo::ParserColorCorrectionMatrix(short int*, const char*, unsigned char)",
        2210);
    struct Damage {
        const char* what;
        std::function<void(const BoardTree&)> apply;
    };
    // One byte added at the end spoils the trailer but none of the settings, and the backup is
    // untouched. That is why run and check restore the panel and end with 0, while crc check
    // reports it and set refuses to edit it.
    const Damage trailer = {"damaged trailer",
                            [&](const BoardTree& b) { b.Write(panel, b.Read(panel) + "x"); }};
    const Damage missingKey = {"model without its board key",
                               [&](const BoardTree& b) { RemoveLine(b, model, "m_pBoardName"); }};
    const Damage valueList = {"colour matrix with a bad value", [&](const BoardTree& b) {
                                  SetIniValue(b, matrix, "ColorSpace", "tSDTVYuv2rgb",
                                              "{662, ZZ, 0}");
                              }};
    // Panel INI and backup are links to a valid panel INI outside the tree.
    BoardTree outside;
    // The lambda refers to outside, which is declared before the table and lives through the loop,
    // so the links have a target in each row that uses them.
    const Damage linkedOut = {
        "panel INI and its backup linked out of the tree", [&](const BoardTree& b) {
            const std::string target = outside.Write("/panel.ini", b.Read(panel));
            for (const std::string& p :
                 {panel, std::string("/CustomerBackup/panel/PNL_KR55_1920x1080.ini")}) {
                // create_symlink fails if the path exists, so the file goes first. The backup is
                // linked out as well, as a whole one inside the tree could otherwise be restored
                // over the panel link.
                b.Remove(p);
                std::filesystem::create_symlink(target, b.Path(p));
            }
        }};
    struct Case {
        // A pointer, so that rows share one Damage and the loop can tell the trailer rows by
        // address.
        const Damage* damage;
        std::vector<std::string> args;  // ROOT: the broken tree
        int status;
        std::string shown;  // on stdout or stderr
    };
    // The status depends on what a command needs. Without the board key, check and crc check give
    // 0 because the signatures are valid, but run, tuners and param stop at 6274. With the bad
    // matrix value param still answers 2000, while run, tuners and diff stop at 2210.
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
        // Every --json command prints its fatal document.
        {&missingKey,
         {"param", "--root", "ROOT", "--json", "--type", "int", "scan:DvbtLockTimeoutMs"},
         2,
         "\"status\": \"fatal\""},
        {&missingKey, {"tuners", "--root", "ROOT", "--json"}, 2, "\"status\": \"fatal\""},
        {&missingKey,
         {"set", "--root", "ROOT", "model", "board:m_pBoardName", "/x.ini"},
         1,
         "has no key board:m_pBoardName"},
        {&missingKey, {"diff", example, "ROOT", "--json"}, 2, noBoard},
        {&valueList, {"run", "--root", "ROOT", "--json"}, 2, badList},
        {&valueList, {"check", "--root", "ROOT"}, 0, "all files and backups valid"},
        {&valueList,
         {"param", "--root", "ROOT", "--type", "int", "scan:DvbtLockTimeoutMs"},
         0,
         "value: 2000\n"},
        {&valueList, {"tuners", "--root", "ROOT", "--want", "DVBT"}, 2, badList},
        {&valueList, {"diff", example, "ROOT"}, 2, badList},
        {&linkedOut,
         {"run", "--root", "ROOT", "--json"},
         2,
         testsupport::FatalLine("void SystemInfo::LoadIniFile()", 6269)},
        {&linkedOut,
         {"check", "--root", "ROOT"},
         2,
         testsupport::FatalLine("VAPI_BOOL SystemInfo::CheckIniCS()", 1161)},
        {&linkedOut,
         {"crc", "check", "--root", "ROOT", panel},
         1,
         panel + ": not checked: it leads outside the board root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damage->what) + ": " + testing::PrintToString(c.args));
        BoardTree broken;
        broken.CopyExampleBoard();
        c.damage->apply(broken);
        if (c.damage != &trailer) {
            // Signing both files suits each remaining damage, since one that was not edited stays
            // valid. The edits then fail for their content and not for a stale checksum. The panel
            // is not named here, so the linked-out rows keep their links as they are.
            ASSERT_EQ(Tool({"crc", "update", "--root", broken.Root(), model, matrix}).status, 0);
        }
        std::vector<std::string> args = c.args;
        // The table is const and its trees do not exist yet when it is built, so the root is
        // filled into a copy. An argument is replaced only if it is exactly ROOT.
        for (std::string& a : args)
            if (a == "ROOT") a = broken.Root();
        SplitCommandResult r = Tool(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Some expected texts are output and others are errors, so both streams are searched as
        // one string.
        EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
        if (std::find(args.begin(), args.end(), "--json") != args.end()) Document(r);
    }
}
}  // namespace
