// A power cut at any moment of any operation that writes configuration
// files, on the example board. Each operation runs once to its end while
// the disk is copied at every point where a cut would leave something new:
// each stage of each atomic replacement, and each shell copy with its
// destination just truncated and half written. Each copy then gets the next
// start: the file set is loaded and the start-up check run. The set must
// start, and every INI file must be whole and valid, holding the bytes it
// had before, the bytes the finished operation gives it, or its backup's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace {

const char kModel[] = "/config/model/Customer_KR55.ini";
const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";
const char kDlc[] = "/config/DLC/DLC.ini";
const char kMatrix[] = "/config/ColorMatrix/ColorMatrix.ini";

struct FatalEnd {
    std::string signature;
    int line;
};
void ThrowFatal(const char* signature, int line) { throw FatalEnd{signature, line}; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The INI files under the tree's /config and /CustomerBackup, by board path.
std::map<std::string, std::string> IniFiles(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const char* top : {"/config", "/CustomerBackup"}) {
        if (!fs::exists(root + top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root + top)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().extension() == ".ini" && name[0] != '.')
                out[e.path().string().substr(root.size())] = ReadAll(e.path());
        }
    }
    return out;
}

// Where the disk copies go: numbered folders, each with a line saying
// where the cut fell.
class Snapshots {
public:
    Snapshots() {
        std::string t = (fs::temp_directory_path() / "sysinfo-cuts-XXXXXX").string();
        if (mkdtemp(&t[0]) == nullptr) std::abort();
        dir_ = t;
    }
    // The folders beside it (stand-ins, starting tree, switch) go with it.
    ~Snapshots() {
        std::error_code ec;
        for (const char* suffix : {"", "-bin", "-start", "-on"}) fs::remove_all(dir_ + suffix, ec);
    }
    const std::string& Dir() const { return dir_; }
    int Count() const {
        int n = 0;
        while (fs::exists(Folder(n))) ++n;
        return n;
    }
    std::string Folder(int n) const { return dir_ + "/" + std::to_string(n); }
    std::string What(int n) const { return ReadAll(Folder(n) + ".what"); }

    // Copies the board root as the next snapshot.
    void Take(const std::string& root, const std::string& what) const {
        const std::string to = Folder(Count());
        fs::copy(root, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::ofstream(to + ".what") << what;
    }

private:
    std::string dir_;
};

const Snapshots* g_snapshots = nullptr;
std::string g_root;
// Every version a replacement put in place, by file name.
std::map<std::string, std::set<std::string>> g_written;

void SnapshotAtStage(files::AtomicWriteStage stage, const std::string& realPath) {
    if (stage == files::AtomicWriteStage::kAfterRename)
        g_written[fs::path(realPath).filename().string()].insert(ReadAll(realPath));
    static const char* const kStage[] = {"", "temporary file created", "half written",
                                         "written, not renamed", "renamed"};
    g_snapshots->Take(g_root, std::string("replacing ") + realPath.substr(g_root.size()) + ": " +
                                  kStage[static_cast<int>(stage)]);
}

class PowerLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        board.CopyExampleBoard();
        // A second panel and model to switch to, with their own backups.
        board.Write("/config/panel/PNL_B.ini", board.Read(kPanel));
        board.Write("/CustomerBackup/panel/PNL_B.ini", board.Read(kPanel));
        board.Write("/config/model/Customer_B.ini", board.Read(kModel));
        board.Write("/CustomerBackup/model/Customer_B.ini", board.Read(kModel));
        WriteStick();
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
        SystemInfo_SetFatalHandler(ThrowFatal);
    }
    void TearDown() override {
        files::SetAtomicWriteObserverForTest(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
        SystemInfo_SetFatalHandler(nullptr);
        g_snapshots = nullptr;
    }

    // The stick: new DLC and colour-matrix files (unsigned, as tools write
    // them), one gamma table and the binaries.
    void WriteStick() {
        std::string dlc = board.Read(kDlc);
        dlc = dlc.substr(0, dlc.rfind("#@CRC")) + "\n[stick]\nlevel = 7\n";
        board.Write("/stick/DLC.ini", dlc);
        std::string matrix = board.Read(kMatrix);
        board.Write("/stick/ColorMatrix.ini", matrix.substr(0, matrix.rfind("#@CRC")) + "\n");
        board.Write("/stick/gamma0.ini",
                    "[gamma_table_0]\nparameter_r = {01, 02}\nparameter_g = {03, 04}\n"
                    "parameter_b = {05, 06}\n");
        for (const char* name : {"gamma_FullHD.bin", "Main.bin", "Main_Color.bin"})
            board.Write(std::string("/stick/") + name, std::string(64, 'b'));
    }

    // Stand-ins first on PATH: mount and umount as in the USB update tests,
    // and a cp that, when snapshots are on, copies the tree twice before
    // copying: destination just truncated, and half written.
    void InstallStandIns(const Snapshots& snaps) {
        const std::string bin = snaps.Dir() + "-bin";
        fs::create_directories(bin);
        const std::string r = board.Root();
        Script(bin + "/mount",
               "#!/bin/sh\n"
               "if [ $# -eq 0 ]; then\n"
               "  [ -f '" +
                   r + "/stick-mounted' ] && echo '" + r + "/dev/sda1 on " + r +
                   "/Customer/UpdatePQSetting type vfat (rw)'\n"
                   "  exit 0\n"
                   "fi\n"
                   "if [ \"$1\" = '" +
                   r +
                   "/dev/sda1' ]; then\n"
                   "  /bin/cp -r '" +
                   r + "/stick/.' \"$2/\" && touch '" + r +
                   "/stick-mounted'\n"
                   "fi\n"
                   "exit 0\n");
        Script(bin + "/umount", "#!/bin/sh\nrm -f '" + r + "/stick-mounted'\n");
        Script(bin + "/cp",
               "#!/bin/sh\n"
               "src=$2 dst=$3\n"
               "if [ -f '" +
                   snaps.Dir() +
                   "-on' ] && [ -f \"$src\" ]; then\n"
                   "  for cut in truncated half; do\n"
                   "    n=0; while [ -e '" +
                   snaps.Dir() +
                   "'/$n ]; do n=$((n + 1)); done\n"
                   "    /bin/cp -a '" +
                   r + "' '" + snaps.Dir() +
                   "'/$n\n"
                   "    to='" +
                   snaps.Dir() + "'/$n${dst#'" + r +
                   "'}\n"
                   "    if [ $cut = half ]; then\n"
                   "      head -c $(( $(wc -c < \"$src\") / 2 )) \"$src\" > \"$to\"\n"
                   "    else\n"
                   "      : > \"$to\"\n"
                   "    fi\n"
                   "    echo \"copying ${src#'" +
                   r + "'} to ${dst#'" + r + "'}: $cut\" > '" + snaps.Dir() +
                   "'/$n.what\n"
                   "  done\n"
                   "fi\n"
                   "exec /bin/cp \"$@\"\n");
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    static void Script(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
    }

    // Makes the board tree hold exactly the files of from.
    void Become(const std::string& from) {
        for (const auto& e : fs::directory_iterator(board.Root())) fs::remove_all(e.path());
        fs::copy(from, board.Root(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    // The next start on the tree as it is: load the set, run the check.
    // Empty when it got through, else the fatal line it ended at.
    std::string NextStart() {
        SystemInfo* si = SystemInfo::GetInstance();
        std::string fatal;
        testing::internal::CaptureStdout();
        try {
            si->LoadIniFile();
            si->CheckIniCS();
        } catch (const FatalEnd& e) {
            fatal = e.signature + " " + std::to_string(e.line);
        }
        testing::internal::GetCapturedStdout();
        delete si;
        return fatal;
    }

    // Runs op to its end with the disk copied at every cut point, then
    // checks the next start from each copy.
    void CheckEveryCut(const std::function<void(SystemInfo*)>& op) {
        Snapshots snaps;
        InstallStandIns(snaps);
        const std::string start = snaps.Dir() + "-start";
        fs::copy(board.Root(), start, fs::copy_options::recursive);
        const std::map<std::string, std::string> before = IniFiles(board.Root());

        // The uninterrupted run: what the operation makes of each file.
        RunOp(op);
        const std::map<std::string, std::string> after = IniFiles(board.Root());

        Become(start);
        std::ofstream(snaps.Dir() + "-on").put('1');
        g_snapshots = &snaps;
        g_root = board.Root();
        g_written.clear();
        files::SetAtomicWriteObserverForTest(SnapshotAtStage);
        RunOp(op);
        files::SetAtomicWriteObserverForTest(nullptr);
        fs::remove(snaps.Dir() + "-on");
        const int cuts = snaps.Count();
        ASSERT_GT(cuts, 0) << "the operation wrote nothing";

        for (int n = 0; n < cuts; ++n) {
            SCOPED_TRACE("cut " + std::to_string(n) + ", " + snaps.What(n));
            Become(snaps.Folder(n));
            const std::string fatal = NextStart();
            EXPECT_EQ(fatal, "") << "the set does not start";
            if (!fatal.empty()) continue;
            SystemInfo* si = SystemInfo::GetInstance();
            for (const auto& [path, bytes] : IniFiles(board.Root())) {
                // Versions written whole along the way count too (the USB
                // update writes the panel INI once per gamma channel).
                std::set<std::string> whole = g_written[fs::path(path).filename().string()];
                if (before.count(path)) whole.insert(before.at(path));
                if (after.count(path)) whole.insert(after.at(path));
                for (const auto& [other, otherBytes] : before)
                    if (fs::path(other).filename() == fs::path(path).filename())
                        whole.insert(otherBytes);
                EXPECT_TRUE(whole.count(bytes))
                    << path << " is neither its old, its new nor its backup's bytes";
                if (path.rfind("/config/module/", 0) != 0 && path.rfind("/config/tuner/", 0) != 0) {
                    EXPECT_EQ(si->iniparser_CheckCS(path.c_str()), 1) << path;
                }
            }
            delete si;
            // A second start finds nothing left to repair.
            const std::map<std::string, std::string> repaired = IniFiles(board.Root());
            EXPECT_EQ(NextStart(), "");
            EXPECT_EQ(IniFiles(board.Root()), repaired);
        }
    }

    void RunOp(const std::function<void(SystemInfo*)>& op) {
        SystemInfo* si = SystemInfo::GetInstance();
        testing::internal::CaptureStdout();
        try {
            op(si);
        } catch (const FatalEnd& e) {
            ADD_FAILURE() << "the operation ended fatally: " << e.signature << " " << e.line;
        }
        testing::internal::GetCapturedStdout();
        delete si;
    }

    testsupport::BoardTree board;
    std::string oldPath;
};

TEST_F(PowerLossTest, PanelValueEdit) {
    CheckEveryCut([](SystemInfo* si) { si->IniUpdatePanelini("panel:m_wPanelHTotal", "2210"); });
}

TEST_F(PowerLossTest, ModelValueEdit) {
    CheckEveryCut(
        [](SystemInfo* si) { si->IniUpdateCustomerini("panel:bPQUseDefaultValue", "1"); });
}

TEST_F(PowerLossTest, PanelNameEdit) {
    CheckEveryCut([](SystemInfo* si) { si->IniUpdatePanelName("/config/panel/PNL_B.ini"); });
}

TEST_F(PowerLossTest, ModelNameEdit) {
    CheckEveryCut([](SystemInfo* si) { si->IniUpdateModelName("/config/model/Customer_B.ini"); });
}

TEST_F(PowerLossTest, StartupRestoreOfADamagedFile) {
    // A blank added at the end, where no later reset of the sum absorbs it.
    std::string model = board.Read(kModel);
    model.insert(model.rfind("#@CRC"), " ");
    board.Write(kModel, model);
    SystemInfo* si = SystemInfo::GetInstance();
    ASSERT_EQ(si->iniparser_CheckCS(kModel), 0);
    delete si;
    CheckEveryCut([](SystemInfo* si) {
        si->LoadIniFile();
        si->CheckIniCS();
    });
}

TEST_F(PowerLossTest, StartupRestoreOfAFileThatDoesNotLoad) {
    // A NUL byte: the load fails, and the whole backup is restored before it.
    std::string panel = board.Read(kPanel);
    panel[panel.size() / 2] = '\0';
    board.Write(kPanel, panel);
    CheckEveryCut([](SystemInfo* si) {
        si->LoadIniFile();
        si->CheckIniCS();
    });
}

TEST_F(PowerLossTest, EditOfAHardLinkedFileInPlace) {
    // Written in place, as the file's other name must see the change: a cut
    // can tear it, and the start-up restores it from its backup.
    const std::string real = board.Path(kPanel);
    fs::create_hard_link(real, real + ".link");
    CheckEveryCut([](SystemInfo* si) { si->IniUpdatePanelini("panel:m_wPanelHTotal", "2210"); });
}

TEST_F(PowerLossTest, StartupBackUpOfAMissingBackup) {
    board.Remove("/CustomerBackup/DLC/DLC.ini");
    board.Remove("/CustomerBackup/panel/PNL_KR55_1920x1080.ini");
    CheckEveryCut([](SystemInfo* si) {
        si->LoadIniFile();
        si->CheckIniCS();
    });
}

TEST_F(PowerLossTest, UsbUpdate) {
    board.MakeDir("/Customer");
    board.MakeDir("/config/CUSTOMER_PQ_BIN");
    CheckEveryCut([](SystemInfo* si) { EXPECT_EQ(si->UpdatePQParameterViaUsbKey(), 1); });
}

TEST_F(PowerLossTest, IniPartOfTheUsbUpdate) {
    board.Write(kDlc, board.Read("/stick/DLC.ini"));
    board.Write(kMatrix, board.Read("/stick/ColorMatrix.ini"));
    CheckEveryCut([](SystemInfo* si) { si->UpdatePQiniFiles(); });
}

}  // namespace
