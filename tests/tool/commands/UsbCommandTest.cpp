// systeminfo usb on the files of a real FAT image: made by mkfs.vfat, filled
// with mcopy and read back with mcopy, so that the stick folder holds the
// names a FAT file system gives (upper-case 8.3 names, mixed case).
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using tooltest::json;
using tooltest::Tool;

// mkfs.vfat lives in sbin, which a user's PATH may lack.
const char kPath[] = "PATH=\"$PATH:/usr/sbin:/sbin\"; ";

bool Shell(const std::string& command) { return std::system((kPath + command).c_str()) == 0; }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The lines of a key in a file, as written.
std::string LineOf(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + 1, text.find('\n', at + 1) - at);
}

class UsbCommandTest : public tooltest::ToolTest {};

TEST_F(UsbCommandTest, FilesOfAFatImageTakenRefusedOrMissing) {
    if (!Shell("command -v mkfs.vfat >/dev/null && command -v mcopy >/dev/null"))
        GTEST_SKIP() << "mkfs.vfat and mcopy are needed (dosfstools, mtools)";
    // FAT has no sparse files: the image and the file read back each hold
    // the file over the cap in full.
    struct statvfs st;
    const char* tmp = std::getenv("TMPDIR");
    const std::string tmpDir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    if (statvfs(tmpDir.c_str(), &st) == 0 &&
        static_cast<unsigned long long>(st.f_bavail) * st.f_frsize < 400ull << 20)
        GTEST_SKIP() << "less than 400 MiB free in " << tmpDir << " for the FAT image";

    const std::string root = Root();
    board_.MakeDir("/Customer");
    board_.MakeDir("/config/CUSTOMER_PQ_BIN");
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    const std::string panelBefore = board_.Read(panel);
    const std::string matrixBefore = board_.Read("/config/ColorMatrix/ColorMatrix.ini");

    // What goes onto the image, by the name it is written as.
    const std::string dlc = "; from the stick\n" + board_.Read("/config/DLC/DLC.ini");
    std::string gamma = "[gamma_table_0]\n";
    for (const char* channel : {"parameter_r", "parameter_g", "parameter_b"}) {
        std::string line = LineOf(panelBefore, channel);
        ASSERT_FALSE(line.empty()) << channel;
        line.replace(line.find('{') + 1, 2, "01");
        gamma += line;
    }
    const std::map<std::string, std::string> onImage = {
        {"DLC.INI", dlc},                             // 8.3, upper case
        {"colormatrix.ini", "[ColorSpace\nx = 1\n"},  // lower case; does not load
        {"GAMMA0.INI", gamma},
        {"gamma_fullhd.bin", "gamma bytes"},
        {"Bandwidth_RegTable.bin", "bandwidth"},
        {"MAIN.BIN", "main"},
        {"main_TEXT.Bin", "main text"},  // mixed case
        {"SUB.BIN", "sub"},
        {"Main_Color.bin", "main colour"},
    };
    const tooltest::BoardTree workTree;  // the image, what goes on it, what comes back
    const std::string work = workTree.Root();
    fs::create_directories(work + "/in");
    fs::create_directories(work + "/stick");
    for (const auto& [name, bytes] : onImage) std::ofstream(work + "/in/" + name) << bytes;
    // One byte over the 64 MiB cap, sparse on the host where it can be.
    fs::resize_file((std::ofstream(work + "/in/MAIN_EX.BIN"), work + "/in/MAIN_EX.BIN"),
                    (64u << 20) + 1);
    const std::string img = Quoted(work + "/stick.img");
    ASSERT_TRUE(Shell("mkfs.vfat -C " + img + " 81920 >/dev/null"));
    for (const auto& e : fs::directory_iterator(work + "/in"))
        ASSERT_TRUE(Shell("mcopy -i " + img + " " + Quoted(e.path().string()) + " ::/" +
                          Quoted(e.path().filename().string())));
    ASSERT_TRUE(Shell("mcopy -n -i " + img + " '::/*' " + Quoted(work + "/stick/")));
    ASSERT_TRUE(fs::exists(work + "/stick/DLC.INI"));  // the image gives its own names
    ASSERT_EQ(fs::file_size(work + "/stick/MAIN_EX.BIN"), (64u << 20) + 1);
    fs::remove(work + "/stick.img");
    std::map<std::string, fs::file_time_type> stickTimes;
    for (const auto& e : fs::directory_iterator(work + "/stick"))
        stickTimes[e.path().filename().string()] = e.last_write_time();

    const testsupport::SplitCommandResult r =
        Tool({"usb", "--root", root, "--stick", work + "/stick", "--json"});
    const json doc = tooltest::Document(r);
    EXPECT_EQ(r.status, 1) << r.err;  // the colour-matrix INI was refused
    EXPECT_EQ(doc["result"], 0);
    EXPECT_EQ(doc["mounted"], true);
    std::map<std::string, json> byName;
    for (const json& f : doc["files"]) byName[f["name"].get<std::string>()] = f;
    struct Expected {
        const char* name;
        const char* status;
        const char* found;   // null: none
        const char* reason;  // a part of it; null: none
    } expected[] = {
        {"DLC.ini", "taken", "DLC.INI", nullptr},
        {"ColorMatrix.ini", "refused", "colormatrix.ini", "does not load (syntax error at line 1)"},
        {"gamma_FullHD.bin", "taken", "gamma_fullhd.bin", nullptr},
        {"Bandwidth_RegTable.bin", "taken", "Bandwidth_RegTable.bin", nullptr},
        {"Main.bin", "taken", "MAIN.BIN", nullptr},
        {"Main_Text.bin", "taken", "main_TEXT.Bin", nullptr},
        {"Main_Ex.bin", "refused", "MAIN_EX.BIN", "larger than 67108864 bytes"},
        {"Main_Ex_Text.bin", "missing", nullptr, nullptr},
        {"Sub.bin", "taken", "SUB.BIN", nullptr},
        {"Sub_Text.bin", "missing", nullptr, nullptr},
        {"Main_Color.bin", "taken", "Main_Color.bin", nullptr},
        {"Sub_Color_Text.bin", "missing", nullptr, nullptr},
        {"gamma0.ini", "taken", "GAMMA0.INI", nullptr},
    };
    EXPECT_EQ(byName.size(), 17u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const json& f = byName[e.name];
        EXPECT_EQ(f["status"], e.status);
        EXPECT_EQ(f["found"], e.found != nullptr ? json(e.found) : json());
        if (e.reason != nullptr)
            EXPECT_NE(f["reason"].get<std::string>().find(e.reason), std::string::npos)
                << f["reason"];
        else
            EXPECT_TRUE(f["reason"].is_null()) << f["reason"];
    }
    EXPECT_TRUE(doc["startUp"]["fatal"].is_null()) << doc["startUp"];

    // Bytes in the tree: the DLC INI signed and backed up, the binaries as
    // they were on the stick, the gamma channels in the panel INI.
    const std::string dlcNow = board_.Read("/config/DLC/DLC.ini");
    EXPECT_EQ(dlcNow.compare(0, dlc.size() - 13, dlc, 0, dlc.size() - 13), 0);
    EXPECT_EQ(board_.Read("/CustomerBackup/DLC/DLC.ini"), dlcNow);
    EXPECT_EQ(Tool({"crc", "check", "--root", root, "/config/DLC/DLC.ini"}).status, 0);
    EXPECT_EQ(board_.Read("/config/ColorMatrix/ColorMatrix.ini"), matrixBefore);
    EXPECT_EQ(board_.Read("/config/gamma/gamma_FullHD.bin"), "gamma bytes");
    EXPECT_EQ(board_.Read("/config/CUSTOMER_PQ_BIN/Main.bin"), "main");
    EXPECT_EQ(board_.Read("/config/CUSTOMER_PQ_BIN/Main_Text.bin"), "main text");
    EXPECT_EQ(board_.Read("/config/CUSTOMER_PQ_BIN/Main_Color.bin"), "main colour");
    EXPECT_FALSE(board_.Exists("/config/CUSTOMER_PQ_BIN/Main_Ex.bin"));
    EXPECT_FALSE(board_.Exists("/config/CUSTOMER_PQ_BIN/Sub_Text.bin"));
    const std::string panelNow = board_.Read(panel);
    EXPECT_EQ(LineOf(panelNow, "parameter_r").find("{01,"),
              LineOf(panelNow, "parameter_r").find('{'));
    EXPECT_EQ(Tool({"crc", "check", "--root", root, panel}).status, 0);
    EXPECT_NE(
        LineOf(board_.Read("/config/model/Customer_KR55.ini"), "bPQUseDefaultValue").find("= 0"),
        std::string::npos);
    // The mount point is gone, the stick folder only read.
    EXPECT_FALSE(board_.Exists("/Customer/UpdatePQSetting"));
    std::map<std::string, fs::file_time_type> after;
    for (const auto& e : fs::directory_iterator(work + "/stick"))
        after[e.path().filename().string()] = e.last_write_time();
    EXPECT_TRUE(after == stickTimes);

    // The text form says the same, a line per file.
    const testsupport::SplitCommandResult text =
        Tool({"usb", "--root", root, "--stick", work + "/stick"});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("taken    DLC.ini (on the stick: DLC.INI) -> /config/DLC/DLC.ini\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("missing  Sub_Text.bin\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("result: 0 (not every file the stick brought was taken over)\n"),
              std::string::npos)
        << text.out;
}

// A gamma table the update could not write into the panel INI (damaged,
// its backup good: the edit is refused) is reported refused, not taken.
TEST_F(UsbCommandTest, GammaTableNotWrittenIsReportedRefused) {
    const std::string root = Root();
    board_.MakeDir("/Customer");
    const std::string panel = "/config/panel/PNL_KR55_1920x1080.ini";
    std::string bytes = board_.Read(panel);
    std::string channel = LineOf(bytes, "parameter_r");
    channel.replace(channel.find('{') + 1, 2, "01");  // not the panel's own
    bytes[bytes.find("\n[") + 2] ^= 0x20;  // a section's case: it loads, fails its trailer
    board_.Write(panel, bytes);
    const tooltest::BoardTree stickTree;
    std::ofstream(stickTree.Root() + "/gamma0.ini") << "[gamma_table_0]\n" << channel;
    const testsupport::SplitCommandResult r =
        Tool({"usb", "--root", root, "--stick", stickTree.Root(), "--json"});
    const json doc = tooltest::Document(r);
    EXPECT_EQ(doc["result"], 0) << r.err;
    EXPECT_EQ(board_.Read(panel), bytes);
    for (const json& f : doc["files"]) {
        if (f["name"] != "gamma0.ini") continue;
        EXPECT_EQ(f["status"], "refused");
        EXPECT_EQ(f["reason"], "not written (the library's lines say why)");
    }
}

// Without a mount point's folder (no /Customer) nothing is mounted or taken.
TEST_F(UsbCommandTest, NoMountPointNoStick) {
    const tooltest::BoardTree stickTree;
    const std::string stick = stickTree.Root();
    std::ofstream(stick + "/DLC.ini") << "[DLC]\n";
    const testsupport::SplitCommandResult r =
        Tool({"usb", "--root", Root(), "--stick", stick, "--json"});
    const json doc = tooltest::Document(r);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(doc["result"], 0);
    EXPECT_EQ(doc["mounted"], false);
    EXPECT_EQ(doc["files"][0]["status"], "not read");
}

}  // namespace
