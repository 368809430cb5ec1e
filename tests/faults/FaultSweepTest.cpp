// Whole tool runs on a copy of the example board with one file call made to
// fail (faultshim.c: the Nth open, read, write, fsync, rename, fallocate...
// with EIO, ENOSPC or EMFILE), for every N the run makes. After each run
// every file holds its old or its new bytes, an edit reported done is
// there, a run that did not do what the fault-free one did says so, and
// the next check leaves no temporary file behind. Then: a real full file
// system, and a sparse file of 10 GB that no reader reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "Trailer.h"

namespace fs = std::filesystem;
using testsupport::BoardTree;
using testsupport::RunCommandSplit;
using testsupport::SplitCommandResult;
using testsupport::ToolCommandLine;

namespace {

const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";
const char kDlc[] = "/config/DLC/DLC.ini";
const char kPanelBackup[] = "/CustomerBackup/panel/PNL_KR55_1920x1080.ini";

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using Tree = std::map<std::string, std::string>;

// Every regular file of a tree by board path; the writer's temporary files
// listed apart.
Tree Files(const std::string& root, std::vector<std::string>* temps = nullptr) {
    Tree out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string board = e.path().string().substr(root.size());
        if (files::IsAnyWriterTempName(e.path().filename().string())) {
            if (temps != nullptr) temps->push_back(board);
            continue;
        }
        out[board] = ReadAll(e.path());
    }
    return out;
}

std::string Shim() {
    const char* shim = std::getenv("SYSTEMINFO_FAULT_SHIM");
    return shim != nullptr ? shim : "";
}

// The shim's shared counters: calls made, bytes read.
class Counter {
public:
    Counter() {
        path_ = (fs::temp_directory_path() / ("faultstate-" + std::to_string(getpid()))).string();
        Reset();
    }
    ~Counter() { fs::remove(path_); }
    void Reset() const {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(16, '\0');
    }
    uint64_t At(int i) const {
        const std::string bytes = ReadAll(path_);
        uint64_t v = 0;
        std::memcpy(&v, bytes.data() + 8 * i, sizeof v);
        return v;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

SplitCommandResult RunFaulted(const Counter& counter, uint64_t at, int err,
                              const std::vector<std::string>& args) {
    counter.Reset();
    const std::string env = "LD_PRELOAD='" + Shim() + "' FAULT_STATE='" + counter.Path() +
                            "' FAULT_AT=" + std::to_string(at) +
                            " FAULT_ERRNO=" + std::to_string(err) + " ";
    return RunCommandSplit(env + ToolCommandLine(args));
}

struct Sweep {
    const char* name;
    // Damage made to the example board before the run.
    void (*prepare)(const BoardTree&);
    std::vector<std::string> args;  // after the command, before --root; @STICK@ the stick
    const char* edited;             // the file an edit reported done must hold, or null
    bool usb = false;               // the update from a stick: see UsbState
};

void Nothing(const BoardTree&) {}
void DamageForCheck(const BoardTree& b) {
    // One file to restore, one backup to make.
    std::string dlc = b.Read(kDlc);
    dlc[dlc.size() / 2] ^= 0x20;
    b.Write(kDlc, dlc);
    b.Remove(kPanelBackup);
}

void LinkPanel(const BoardTree& b) {
    // Two names: the set rewrites the file in place, old bytes ready.
    fs::create_hard_link(b.Path(kPanel), b.Path("/config/panel/linked.ini"));
}

const char kMountPoint[] = "/Customer/UpdatePQSetting/";
const char kModel[] = "/config/model/Customer_KR55.ini";
const char* const kStickBins[] = {
    "gamma_FullHD.bin", "Bandwidth_RegTable.bin", "Main.bin",       "Main_Text.bin",
    "Main_Ex.bin",      "Main_Ex_Text.bin",       "Sub.bin",        "Sub_Text.bin",
    "Sub_Ex.bin",       "Sub_Ex_Text.bin",        "Main_Color.bin", "Main_Color_Text.bin",
    "Sub_Color.bin",    "Sub_Color_Text.bin"};
const char* const kGammaKeys[] = {"parameter_r", "parameter_g", "parameter_b"};

// text with the value of the first "key = " line after from replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& key,
                     const std::string& value) {
    const size_t line = text.find("\n" + key + " ", text.find(from));
    const size_t start = text.find("= ", line) + 2, end = text.find('\n', start);
    return text.replace(start, end - start, value);
}
// The value of the first "key = " line after from.
std::string ValueAfter(const std::string& text, const std::string& from, const std::string& key) {
    const size_t line = text.find("\n" + key + " ", text.find(from));
    const size_t start = text.find("= ", line) + 2;
    return text.substr(start, text.find('\n', start) - start);
}
std::string Unsigned(const std::string& text) { return text.substr(0, text.rfind("#@CRC=")); }

// What an engineer brings: the example's DLC and colour-matrix INIs with a
// value changed and no trailer, the panel's second gamma table as the
// first, and every binary.
void WriteStick(const BoardTree& board, const BoardTree& stick) {
    stick.Write("/DLC.ini",
                Replaced(Unsigned(board.Read(kDlc)), "[DLC_0]", "g_DlcParameters.u8_L_L_U", "4"));
    std::string matrix = Unsigned(board.Read("/config/ColorMatrix/ColorMatrix.ini"));
    matrix[matrix.find("= 0x") + 4] ^= 1;
    stick.Write("/ColorMatrix.ini", matrix);
    const std::string panel = board.Read(kPanel);
    std::string gamma = "[gamma_table_0]\n";
    for (const char* key : kGammaKeys)
        gamma += std::string(key) + " = " + ValueAfter(panel, "[gamma_table_1]", key) + "\n";
    stick.Write("/gamma0.ini", gamma);
    for (const char* name : kStickBins) stick.Write(std::string("/") + name, name);
}

// The update's folders, and the model INI still on the SDK's PQ defaults, so
// that the update changes it.
void ForUsb(const BoardTree& b) {
    b.MakeDir("/Customer");
    b.MakeDir("/config/CUSTOMER_PQ_BIN");
    const std::string model = b.Read(kModel);
    std::string on = Replaced(Unsigned(model), "[panel]", "bPQUseDefaultValue", "1");
    b.Write(kModel, on + model.substr(model.rfind("#@CRC=")));
    testsupport::RunCommand(ToolCommandLine({"crc", "update", "--root", b.Root(), kModel}));
}

// Under the mount point, what is left of the stick's view when it could not
// be unmounted: the stick's own files and the mount listing. Nothing else
// the update leaves may be other than a file's old or new bytes.
bool StickLeftover(const std::string& path, const std::string& bytes, const Tree& stick) {
    if (path.rfind(kMountPoint, 0) != 0) return false;
    const std::string name = path.substr(std::strlen(kMountPoint));
    return name == "updatePQ.log" || (stick.count("/" + name) && stick.at("/" + name) == bytes);
}

class FaultSweepTest : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        if (Shim().empty() || testsupport::ToolPath().empty())
            GTEST_SKIP() << "no fault shim or no tool in this build";
    }
};

TEST_P(FaultSweepTest, EveryFileOldOrNewEveryFailureReportedNothingLeft) {
    const Sweep& s = GetParam();
    BoardTree board, stick;  // the stick outside the board tree
    board.CopyExampleBoard();
    if (s.usb) WriteStick(board, stick);
    const Tree stickFiles = Files(stick.Root());
    s.prepare(board);
    const Tree before = Files(board.Root());
    std::vector<std::string> args = s.args;
    args.insert(args.begin() + 1, {"--root", board.Root()});
    for (std::string& a : args)
        if (a == "@STICK@") a = stick.Root();

    // The fault-free run: what a run does, and how many calls it makes.
    Counter counter;
    const SplitCommandResult clean = RunFaulted(counter, 0, 0, args);
    const uint64_t calls = counter.At(0);
    const Tree after = Files(board.Root());
    ASSERT_GT(calls, 10u);
    ASSERT_LE(clean.status, 1) << clean.err;

    const int errors[] = {EIO, ENOSPC, EMFILE};
    for (uint64_t at = 1; at <= calls; ++at) {
        const int err = errors[at % 3];
        SCOPED_TRACE("call " + std::to_string(at) + " fails with " + std::strerror(err));
        fs::remove_all(board.Root());
        fs::create_directories(board.Root());
        board.CopyExampleBoard();
        s.prepare(board);

        const SplitCommandResult r = RunFaulted(counter, at, err, args);
        std::vector<std::string> temps;
        const Tree now = Files(board.Root(), &temps);
        bool asClean = now == after && r.out == clean.out;
        for (const auto& [path, bytes] : now) {
            const auto b = before.find(path), a = after.find(path);
            const bool old = b != before.end() && b->second == bytes;
            const bool fresh = a != after.end() && a->second == bytes;
            const bool accepted = s.usb && StickLeftover(path, bytes, stickFiles);
            EXPECT_TRUE(old || fresh || accepted) << path << " is neither its old nor its new self";
            // An update reported done took every file over.
            if (s.usb && r.status == 0 && path.rfind(kMountPoint, 0) != 0) {
                EXPECT_TRUE(fresh) << path << " is not what the update reported done made it";
            }
        }
        for (const auto& [path, bytes] : before)
            EXPECT_TRUE(now.count(path) != 0 || after.count(path) == 0) << path << " is gone";
        if (s.edited != nullptr && r.status == 0) {
            EXPECT_TRUE(now.at(s.edited) == after.at(s.edited)) << "an edit reported done is lost";
        }
        // Where the run did other than the fault-free one, it says so.
        if (!asClean) {
            std::string differ;
            for (const auto& [path, bytes] : now)
                if (after.count(path) == 0 || after.at(path) != bytes) differ += " " + path;
            EXPECT_TRUE(r.status != clean.status || r.err != clean.err)
                << "differs from the fault-free run:" << differ << "\nstatus " << r.status
                << "; stdout:\n"
                << r.out << "stderr:\n"
                << r.err;
        }

        // The next check, without faults, leaves no temporary file, and an
        // edit reported done stays.
        const SplitCommandResult check =
            RunCommandSplit(ToolCommandLine({"check", "--root", board.Root()}));
        temps.clear();
        const Tree checked = Files(board.Root(), &temps);
        EXPECT_TRUE(temps.empty()) << temps[0];
        // Whatever the update left, the set starts.
        if (s.usb) {
            EXPECT_EQ(check.status, 0) << check.out << check.err;
        }
        if (s.edited != nullptr && r.status == 0) {
            EXPECT_TRUE(checked.at(s.edited) == after.at(s.edited)) << "lost by the check after";
        }
        for (const auto& [path, bytes] : checked) {
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ini") != 0) continue;
            if (path.find("/module/") != std::string::npos) continue;
            if (path.rfind(kMountPoint, 0) == 0) continue;  // the stick's, unsigned
            EXPECT_TRUE(trailer::Passes(bytes)) << path << " has no valid trailer after check";
        }
        if (HasFailure() && std::getenv("FAULT_SWEEP_ALL") == nullptr) break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tool, FaultSweepTest,
    ::testing::Values(
        Sweep{"set", Nothing, {"set", "panel", "panel:u32DutyPWM", "12345678901234567890"}, kPanel},
        Sweep{"set_in_place",
              LinkPanel,
              {"set", "panel", "panel:u32DutyPWM", "12345678901234567890"},
              kPanel},
        Sweep{"check", DamageForCheck, {"check"}, nullptr}, Sweep{"run", Nothing, {"run"}, nullptr},
        Sweep{"usb", ForUsb, {"usb", "--stick", "@STICK@"}, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse file of 10 GB ending in a valid trailer: the check refuses it
// from its size, reading next to nothing, and repairs nothing over it (it
// was not read, so it is no evidence of damage).
TEST(FaultShimTest, SparseFileOverTheCapIsNotRead) {
    if (Shim().empty() || testsupport::ToolPath().empty()) GTEST_SKIP() << "no fault shim";
    BoardTree board;
    board.CopyExampleBoard();
    const std::string path = board.Path(kDlc);
    const std::string tail = trailer::Text(0);
    const off_t size = off_t{10} << 30;
    {
        std::ofstream(path, std::ios::trunc);
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size - 12), 12);
        close(fd);
    }
    Counter counter;
    const SplitCommandResult r = RunFaulted(counter, 0, 0, {"check", "--root", board.Root()});
    EXPECT_NE(r.err.find("iniparser: cannot open " + path + ": larger than 67108864 bytes\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_LT(counter.At(1), uint64_t{16} << 20) << "bytes read";
    // Never read back here either: a test holding 10 GB would be killed.
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(size));
}

// A real full file system: a small tmpfs in a private mount namespace,
// filled up (blocks, then inodes; a hard-linked file written in place) under
// a set that grows the panel INI. The set fails with the reason; the file
// and, after the next check, the whole tree are as they were.
struct FullCase {
    const char* name;
    const char* fill;  // shell commands run in the tree's file system after the copy
};

TEST(FullFileSystemTest, SetThatGrowsTheFileFailsAndLeavesItAsItWas) {
    if (testsupport::ToolPath().empty()) GTEST_SKIP() << "no tool in this build";
    if (geteuid() != 0 || testsupport::RunCommand("unshare -m true").status != 0)
        GTEST_SKIP() << "needs root and unshare -m";
    const FullCase cases[] = {
        {"blocks", "dd if=/dev/zero of=$M/fill bs=4096 2>/dev/null || true"},
        {"inodes", "i=0; while touch $M/i$i 2>/dev/null; do i=$((i+1)); done"},
        {"blocks, hard-linked file",
         "ln $M/t/config/panel/PNL_KR55_1920x1080.ini $M/link; "
         "dd if=/dev/zero of=$M/fill bs=4096 2>/dev/null || true"},
    };
    const std::string value(6000, '7');
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoardTree out;
        const std::string mnt = out.Root() + "/mnt", copy = out.Root() + "/copy";
        fs::create_directories(mnt);
        const std::string script =
            "set -e; M='" + mnt + "'; mount -t tmpfs -o size=4m,nr_inodes=200 none $M; cp -a '" +
            testsupport::ExampleBoardDir() + "' $M/t; " + c.fill + "; set +e; " +
            ToolCommandLine({"set", "--root", mnt + "/t", "panel", "panel:u32DutyPWM", value}) +
            " > '" + out.Root() + "/set.out' 2>&1; echo $? > '" + out.Root() + "/set.status'; " +
            ToolCommandLine({"check", "--root", mnt + "/t"}) + " > '" + out.Root() +
            "/check.out' 2>&1; echo $? > '" + out.Root() + "/check.status'; cp -a $M/t '" + copy +
            "'";
        std::ofstream(out.Root() + "/full.sh") << script << "\n";
        const auto r = testsupport::RunCommand("unshare -m sh '" + out.Root() + "/full.sh'");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string setOut = ReadAll(out.Root() + "/set.out");
        EXPECT_NE(ReadAll(out.Root() + "/set.status"), "0\n") << setOut;
        EXPECT_NE(setOut.find("No space left on device"), std::string::npos) << setOut;
        EXPECT_EQ(ReadAll(out.Root() + "/check.status"), "0\n")
            << ReadAll(out.Root() + "/check.out");
        std::vector<std::string> temps;
        EXPECT_TRUE(Files(copy, &temps) == Files(testsupport::ExampleBoardDir()))
            << "the tree changed";
        EXPECT_TRUE(temps.empty());
    }
}

}  // namespace
