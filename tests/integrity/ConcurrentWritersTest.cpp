// Many writers at once, in many processes and in threads of one: edits of
// different keys of one file, edits of two files, refreshes and start-up
// checks beside them. Afterwards every file passes its check, every edit
// that reported success is in its file, and no temporary file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoardTree.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace {

const char kModel[] = "/config/model/Customer_KR55.ini";
const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";
constexpr int kWriters = 6;  // per file
constexpr int kEdits = 4;    // per writer

std::string Signed(const std::string& text) {
    return text + trailer::Text(trailer::Checksum(text.data(), text.size()));
}

class ConcurrentWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        board.CopyExampleBoard();
        // Keys of their own for each writer, in both files and their backups.
        for (const char* file : {kModel, kPanel}) {
            std::string text = board.Read(file);
            text = text.substr(0, text.rfind("#@CRC")) + "\n[race]\n";
            for (int w = 0; w < kWriters; ++w) text += "k" + std::to_string(w) + " = 0\n";
            board.Write(file, Signed(text));
        }
        board.Write("/CustomerBackup/model/Customer_KR55.ini", board.Read(kModel));
        board.Write("/CustomerBackup/panel/PNL_KR55_1920x1080.ini", board.Read(kPanel));
    }

    std::string Value(const char* file, const std::string& key) const {
        dictionary* d = ini::Load(file);
        std::string v = d != nullptr ? ini::GetString(d, key.c_str(), "<missing>") : "<no file>";
        if (d != nullptr) iniparser_freedict(d);
        return v;
    }

    // Every INI file valid, no hidden file anywhere in the tree.
    void ExpectWholeTree() const {
        SystemInfo* si = SystemInfo::GetInstance();
        for (const char* top : {"/config", "/CustomerBackup"}) {
            for (const auto& e : fs::recursive_directory_iterator(board.Path(top))) {
                const std::string name = e.path().filename().string();
                EXPECT_NE(name[0], '.') << "left behind: " << e.path();
                const std::string path = e.path().string().substr(board.Root().size());
                if (e.is_regular_file() && e.path().extension() == ".ini" &&
                    path.rfind("/config/module/", 0) != 0 &&
                    path.rfind("/config/tuner/", 0) != 0) {
                    EXPECT_EQ(si->iniparser_CheckCS(path.c_str()), 1) << path;
                }
            }
        }
        delete si;
    }

    testsupport::BoardTree board;
};

// The tool's name for the file.
const char* Kind(const char* file) { return file == kModel ? "model" : "panel"; }

TEST_F(ConcurrentWritersTest, ProcessesEditingRefreshingAndChecking) {
    if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the tool is not built";
    const std::string status = board.Root() + "-status";
    fs::create_directories(status);
    // One shell starts every writer in the background and waits for all.
    std::ostringstream script;
    for (const char* file : {kModel, kPanel}) {
        for (int w = 0; w < kWriters; ++w) {
            const std::string key = "race:k" + std::to_string(w);
            script << "( for v in";
            for (int v = 1; v <= kEdits; ++v) script << " " << v;
            script << "; do "
                   << testsupport::ToolCommandLine({"set", "--root", board.Root(), Kind(file), key,
                                                    "$v"})
                   << " >/dev/null 2>&1; echo \"$v $?\" >> '" << status << "/" << Kind(file)
                   << w << "'; done ) &\n";
        }
    }
    for (int c = 0; c < 2; ++c)
        script << "( for n in 1 2 3; do "
               << testsupport::ToolCommandLine({"check", "--root", board.Root()})
               << " >/dev/null 2>&1; echo $? >> '" << status << "/check'; "
               << testsupport::ToolCommandLine({"crc", "update", "--root", board.Root(), kModel})
               << " >/dev/null 2>&1; done ) &\n";
    script << "wait\n";
    // The tool line holds "$v" quoted; let the shell expand it.
    std::string text = script.str();
    for (size_t at = text.find("'$v'"); at != std::string::npos; at = text.find("'$v'", at))
        text.replace(at, 4, "\"$v\"");
    std::ofstream(status + "/run.sh") << text;
    const testsupport::CommandResult r = testsupport::RunCommand("sh '" + status + "/run.sh'");
    ASSERT_EQ(r.status, 0) << r.output;

    for (const char* file : {kModel, kPanel}) {
        for (int w = 0; w < kWriters; ++w) {
            SCOPED_TRACE(std::string(Kind(file)) + " writer " + std::to_string(w));
            std::ifstream in(status + "/" + Kind(file) + std::to_string(w));
            int v = 0, rc = 0, lastDone = 0, lines = 0;
            while (in >> v >> rc) {
                ++lines;
                EXPECT_EQ(rc, 0) << "edit " << v << " refused";
                if (rc == 0) lastDone = v;
            }
            EXPECT_EQ(lines, kEdits);
            // Only this writer edits its key: its last success is what stays.
            EXPECT_EQ(Value(file, "race:k" + std::to_string(w)), std::to_string(lastDone));
        }
    }
    std::ifstream checks(status + "/check");
    int rc = 0, n = 0;
    while (checks >> rc) {
        ++n;
        EXPECT_EQ(rc, 0) << "a start-up check beside the edits failed";
    }
    EXPECT_EQ(n, 6);
    ExpectWholeTree();
    fs::remove_all(status);
}

TEST_F(ConcurrentWritersTest, ThreadsOfOneProcess) {
    SystemInfo* si = SystemInfo::GetInstance();
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([si, w] {
            const std::string key = "race:k" + std::to_string(w);
            for (int v = 1; v <= kEdits; ++v) {
                si->IniUpdateCustomerini(key.c_str(), std::to_string(v).c_str());
                si->IniUpdatePanelini(key.c_str(), std::to_string(v * 10).c_str());
                si->iniparser_UpdateCS(kModel);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    testing::internal::GetCapturedStdout();
    delete si;
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(Value(kModel, "race:k" + std::to_string(w)), std::to_string(kEdits));
        EXPECT_EQ(Value(kPanel, "race:k" + std::to_string(w)), std::to_string(kEdits * 10));
    }
    ExpectWholeTree();
}

}  // namespace
