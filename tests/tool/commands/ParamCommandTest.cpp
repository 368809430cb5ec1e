// systeminfo param on a copy of the example board.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"

namespace {

// Runs the host tool's param command as a process of its own and checks what it prints and how it
// exits. The fixture copies the example board before each test, so a test may rewrite the board's
// files without touching the next one. Every command line goes through Param, which puts the
// command name and --root first, so a test passes only the options, the key and a fallback. The
// tests expect exit code 0 for a found or default value, 1 for a key that is not found, and 2 for
// a usage error or a fatal end.
class ParamCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no board is
        // copied without a tool.
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
        board.CopyExampleBoard();
    }
    // stdout only, unless withStderr (where the library's lines go).
    testsupport::CommandResult Param(const std::vector<std::string>& args,
                                     bool withStderr = false) {
        std::vector<std::string> line = {"param", "--root", board.Root()};
        line.insert(line.end(), args.begin(), args.end());
        const std::string cmd = testsupport::ToolCommandLine(line);
        // The subshell makes the redirect cover the whole command line; log lines in the output
        // would break the exact comparisons below.
        return testsupport::RunCommand(withStderr ? cmd : "( " + cmd + " 2>/dev/null )");
    }
    testsupport::BoardTree board;
};

TEST_F(ParamCommandTest, PrintsValueAndWhereItCameFrom) {
    // A missing key prints the fallback, so "0x10" reads as hexadecimal and gives 16, yet still
    // exits with 1. Without a fallback an int gives -1 and bytes give zeros. For strings --size
    // counts the terminator: 5 leaves the four characters "/con". For bytes, entries past the end
    // of the list are 0, as the sixth one here.
    struct Row {
        std::vector<std::string> args;
        std::string value;
        std::string status;
        int exit;
    } rows[] = {
        {{"--type", "int", "scan:DvbtLockTimeoutMs"}, "2000", "E_MODULE_PARAMETER_FOUND", 0},
        {{"--type", "int", "scan:AtvLockTimeoutMs"}, "300", "E_MODULE_PARAMETER_DEFAULT", 0},
        {{"--type", "int", "scan:Missing", "0x10"}, "16", "E_MODULE_PARAMETER_NOT_FOUND", 1},
        {{"--type", "int", "scan"}, "-1", "E_MODULE_PARAMETER_NOT_FOUND", 1},
        {{"--type", "bool", "audio:bAutoVolumeLevel"}, "1", "E_MODULE_PARAMETER_FOUND", 0},
        {{"--type", "bool", "scan:bLcnEnable"}, "1", "E_MODULE_PARAMETER_DEFAULT", 0},
        {{"--type", "string", "cec:OsdName"}, "KR55 TV", "E_MODULE_PARAMETER_FOUND", 0},
        {{"--type", "string", "osd:MenuLanguage"}, "eng", "E_MODULE_PARAMETER_DEFAULT", 0},
        {{"--type", "string", "osd:Missing", "none"}, "none", "E_MODULE_PARAMETER_NOT_FOUND", 1},
        {{"--type", "string", "--size", "5", "osd:BootLogo"},
         "/con",
         "E_MODULE_PARAMETER_FOUND",
         0},
        {{"--type", "bytes", "--size", "6", "audio:EqBands"},
         "{54, 52, 50, 48, 47, 0}",
         "E_MODULE_PARAMETER_FOUND",
         0},
        {{"--type", "bytes", "--size", "2", "audio:Missing"},
         "{0, 0}",
         "E_MODULE_PARAMETER_NOT_FOUND",
         1},
    };
    for (const Row& r : rows) {
        testsupport::CommandResult res = Param(r.args);
        EXPECT_EQ(res.output, "value: " + r.value + "\nstatus: " + r.status + "\n")
            << r.args.back();
        EXPECT_EQ(res.status, r.exit) << r.args.back();
    }
}

TEST_F(ParamCommandTest, JsonDocument) {
    testsupport::CommandResult res =
        Param({"--type", "bytes", "--size", "5", "--json", "audio:EqBands"});
    // With exceptions off, bad output gives a discarded value, and the assertion below can print
    // the text.
    nlohmann::json doc = nlohmann::json::parse(res.output, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << res.output;
    // Comparing parsed documents leaves member order and spacing free.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"key": "audio:EqBands", "type": "bytes",
        "value": [54, 52, 50, 48, 47], "status": "E_MODULE_PARAMETER_FOUND"})"));
    EXPECT_EQ(res.status, 0);
}

TEST_F(ParamCommandTest, UsageErrors) {
    // Each row breaks one rule: "ten" is no integer, bytes take no fallback, int takes no --size,
    // and "long" does not fit in 3.
    const std::vector<std::vector<std::string>> bad = {
        {"scan:DvbtLockTimeoutMs"},  // no --type
        {"--type", "float", "scan:DvbtLockTimeoutMs"},
        {"--type", "int"},  // no KEY
        {"--type", "int", "scan:DvbtLockTimeoutMs", "ten"},
        {"--type", "bytes", "audio:EqBands", "1"},
        {"--type", "int", "--size", "4", "scan:DvbtLockTimeoutMs"},
        {"--type", "string", "--size", "3", "osd:Missing", "long"},
        {"--type", "int", "a", "1", "2"},
    };
    for (const auto& args : bad) {
        testsupport::CommandResult res = Param(args);
        // 2 keeps a usage error apart from 1, a key that is not found.
        EXPECT_EQ(res.status, 2) << args.back();
        EXPECT_EQ(res.output, "") << args.back();
    }
}

TEST_F(ParamCommandTest, ModelWithoutModuleFilesEndsFatally) {
    const std::string model = "/config/model/Customer_KR55.ini";
    std::string text = board.Read(model);
    const size_t at = text.find("m_pModuleName");
    // With npos, substr would keep the whole file and nothing would be cut.
    ASSERT_NE(at, std::string::npos);
    // Drops the key and everything after it.
    board.Write(model, text.substr(0, at));
    testsupport::CommandResult res = Param({"--type", "int", "scan:DvbtLockTimeoutMs"}, true);
    EXPECT_EQ(res.status, 2);
    // The fatal line, then the one naming what the step was reading.
    EXPECT_TRUE(testsupport::EndsWith(
        res.output, testsupport::FatalLine("void SystemInfo::LoadModuleIniFile()", 7190) +
                        "systeminfo: the failing step was reading " + model +
                        ", key module:m_pModuleName, which is missing\n"))
        << res.output;
}

}  // namespace

namespace {

// A value that does not read as the type asked for is named with its key,
// file and line: where the getter ends the process, and where it does not.
TEST_F(ParamCommandTest, TypeThatDoesNotFitTheValueNamesKeyAndFile) {
    const std::string module = "/config/module/Module_KR55.ini";
    // Looks the line number up, counting from 1, so the expected messages survive edits to the
    // module file. Only a match at the start of a line counts; 0 means none.
    auto lineOf = [&](const std::string& key) {
        std::istringstream in(board.Read(module));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (line.rfind(key, 0) == 0) return n;
        return 0;
    };
    const struct {
        std::vector<std::string> args;
        // Negative leaves the exit code unchecked.
        int status;
        std::string message;
    } rows[] = {
        {{"--type", "bytes", "scan:DvbtLockTimeoutMs"},
         2,
         "scan:DvbtLockTimeoutMs in " + module + ":" + std::to_string(lineOf("DvbtLockTimeoutMs")) +
             " is \"2000\", not a byte list {a, b, ...}\n"},
        {{"--type", "int", "cec:OsdName"},
         -1,  // the getter's status, whatever it is
         "cec:OsdName in " + module + ":" + std::to_string(lineOf("OsdName")) +
             " is \"KR55 TV\", not an integer\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1]);
        testsupport::CommandResult r = Param(row.args, true);
        if (row.status >= 0) {
            EXPECT_EQ(r.status, row.status) << r.output;
        }
        // Searched for, not compared whole, because stderr also carries the library's lines.
        EXPECT_NE(r.output.find("systeminfo param: " + row.message), std::string::npos) << r.output;
    }
    // A value that fits says nothing.
    testsupport::CommandResult fits = Param({"--type", "int", "scan:DvbtLockTimeoutMs"}, true);
    // The same key failed as bytes above, but "2000" reads as an int.
    EXPECT_EQ(fits.output.find("systeminfo param:"), std::string::npos) << fits.output;
}

}  // namespace
