// The board root as a fence: paths and links resolved beneath the root's
// folder, the same with openat2 and with the walk used where the kernel
// lacks it; links swapped in while edits run; the writer's leftovers; the
// size cap on a sparse file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "BoardTree.h"
#include "IniAccess.h"
#include "SignedBoard.h"
#include "SystemInfo.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;
using integritytest::Signed;
using testsupport::BoardTree;
using namespace files;

namespace {

const char kText[] = "[panel]\nname = PNL_A\n";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every file under a folder with its bytes.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink())
            out.emplace_back(e.path().string(), ReadAll(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

// What a descriptor reads to its end, closed then; "<missing>" for none.
std::string ReadFd(int fd) {
    if (fd < 0) return "<missing>";
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

std::string ReadBoardFile(const char* path) {
    return ReadFd(OpenBoardFile(path, O_RDONLY, nullptr));
}

// Each case in both ways of opening: openat2, and the walk of the parts.
class FenceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        SetBoardWalkOnlyForTest(GetParam());
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
        outside = board.Root() + "-outside";
        fs::create_directories(outside + "/panel");
        std::ofstream(outside + "/panel/A.ini") << "precious\n";
    }
    void TearDown() override {
        delete si;
        fs::remove_all(outside);
        SetBoardWalkOnlyForTest(false);
    }
    // The start-up check of the signed set, its log dropped.
    void CheckSet() {
        si->m_pSysIni = ini::Load("/config/sys.ini");
        si->m_pModelIni = ini::Load("/config/model/m.ini");
        testing::internal::CaptureStdout();
        integrity::CheckIniSet(*si, nullptr);
        testing::internal::GetCapturedStdout();
    }
    BoardTree board;
    std::string outside;
    SystemInfo* si = nullptr;
};

INSTANTIATE_TEST_SUITE_P(OpenedBy, FenceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

struct LinkRow {
    const char* name;
    const char* link;    // board path of the link
    const char* target;  // its text; "@" is replaced by the root's host path, "%" by outside's
    const char* read;    // what a read of the link gives
};

TEST_P(FenceTest, LinksAreResolvedBeneathTheRoot) {
    const LinkRow rows[] = {
        {"relative link in the tree", "/config/rel.ini", "real/f.ini", "in the tree\n"},
        {"absolute link naming a board path", "/config/abs.ini", "/config/real/f.ini",
         "in the tree\n"},
        {"absolute link naming the root's host path", "/config/host.ini", "@/config/real/f.ini",
         "in the tree\n"},
        {"\"..\" past the root stops at it", "/config/up.ini",
         "../../../../../../config/real/f.ini", "in the tree\n"},
        {"absolute link to outside names a board path", "/config/out.ini", "%/panel/A.ini",
         "<missing>"},
        {"folder linked to outside", "/config/outdir", "%/panel", "<missing>"},
    };
    board.Write("/config/real/f.ini", "in the tree\n");
    for (const LinkRow& r : rows) {
        SCOPED_TRACE(r.name);
        std::string target = r.target;
        if (target[0] == '@') target = board.Root() + target.substr(1);
        if (target[0] == '%') target = outside + target.substr(1);
        fs::create_symlink(target, board.Path(r.link));
        const std::string path =
            std::string(r.link) + (fs::path(r.link).has_extension() ? "" : "/A.ini");
        EXPECT_EQ(ReadBoardFile(path.c_str()), r.read);
        // The writer keeps the link and replaces what the read gave.
        const bool inTree = std::string(r.read) != "<missing>";
        EXPECT_EQ(ReplaceFileAtomically(BoardFile(path.c_str()), "new\n"), inTree);
        EXPECT_TRUE(fs::is_symlink(board.Path(r.link)));
        if (inTree) {
            EXPECT_EQ(board.Read("/config/real/f.ini"), "new\n");
            board.Write("/config/real/f.ini", "in the tree\n");
        }
        EXPECT_EQ(ReadAll(outside + "/panel/A.ini"), "precious\n");
    }
}

// A file and a folder of the tree swapped for links to outside, back and
// forth, while edits, refreshes and copies run: nothing outside changes.
TEST_P(FenceTest, LinksSwappedInDuringEditsLeadNowhereOutside) {
    integritytest::WriteSignedSet(board);
    board.Write("/CustomerBackup/panel/A.ini", Signed(kText));
    const std::vector<std::pair<std::string, std::string>> before = Contents(outside);
    const std::string panel = board.Path("/config/panel"), file = panel + "/A.ini";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Error codes, not exceptions: an edit may have put a file back.
        std::error_code ec;
        while (!stop) {
            fs::rename(panel, panel + ".away", ec);
            fs::create_symlink(outside + "/panel", panel, ec);
            fs::remove(panel, ec);
            fs::rename(panel + ".away", panel, ec);
            fs::rename(file, file + ".away", ec);
            fs::create_symlink(outside + "/panel/A.ini", file, ec);
            fs::remove(file, ec);
            fs::rename(file + ".away", file, ec);
        }
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 300; ++i) {
        std::string p = "/config/panel/A.ini", k = "panel:Brightness", v = std::to_string(i);
        si->IniSetStr(&p[0], &k[0], &v[0]);
        si->iniparser_UpdateCS(p.c_str());
        integrity::CopyFile(BoardFile("/CustomerBackup/panel/A.ini"), BoardFile(p.c_str()));
        RemoveWriterLeftovers(BoardFile(p.c_str()));
    }
    stop = true;
    swapper.join();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Contents(outside), before);
}

// The start-up check removes the writer's temporary files from the folders
// of the set's files and their backups; other hidden files stay.
TEST_P(FenceTest, StartUpCheckRemovesTheWritersLeftovers) {
    integritytest::WriteSignedSet(board);
    board.Write("/config/board.ini", Signed("[board]\nname = B\n"));
    for (const char* p : {"/config/panel/A.ini", "/config/model/m.ini", "/config/sys.ini"})
        board.Write(std::string("/CustomerBackup/") +
                        (std::strstr(p, "panel") ? "panel/" : "model/") +
                        fs::path(p).filename().string(),
                    board.Read(p));
    const std::vector<const char*> leftovers = {
        "/config/panel/.A.ini.tmp-Ab12Cd", "/config/panel/.B.ini.tmp-zzzzzz",
        "/CustomerBackup/panel/.A.ini.tmp-000000", "/config/.sys.ini.tmp-q1w2e3"};
    const std::vector<const char*> kept = {"/config/panel/.A.ini.tmp-short", "/config/panel/.notes",
                                           "/config/panel/A.ini.tmp-Ab12Cd"};
    for (const char* p : leftovers) board.Write(p, "half a file");
    for (const char* p : kept) board.Write(p, "mine");
    board.MakeDir("/config/panel/.C.ini.tmp-folder");
    CheckSet();
    for (const char* p : leftovers) EXPECT_FALSE(board.Exists(p)) << p;
    for (const char* p : kept) EXPECT_EQ(board.Read(p), "mine") << p;
    EXPECT_TRUE(fs::is_directory(board.Path("/config/panel/.C.ini.tmp-folder")));
}

// Each folder is scanned once, and it is the folder a file finally lies in:
// board.ini, a link beside sys.ini into another folder, has that folder
// scanned too, and so has the panel INI, a link from a folder not scanned
// before.
TEST_P(FenceTest, StartUpCheckScansTheFolderALinkLeadsTo) {
    integritytest::WriteSignedSet(board);
    board.Write("/config/boards/b.ini", Signed("[board]\nname = B\n"));
    fs::remove(board.Path("/config/board.ini"));
    fs::create_symlink("boards/b.ini", board.Path("/config/board.ini"));
    board.Write("/config/panels/A.ini", board.Read("/config/panel/A.ini"));
    fs::remove(board.Path("/config/panel/A.ini"));
    fs::create_symlink("../panels/A.ini", board.Path("/config/panel/A.ini"));
    const std::vector<const char*> leftovers = {"/config/.sys.ini.tmp-q1w2e3",
                                                "/config/boards/.b.ini.tmp-Ab12Cd",
                                                "/config/panels/.A.ini.tmp-Zx98Yw"};
    for (const char* p : leftovers) board.Write(p, "half a file");
    CheckSet();
    for (const char* p : leftovers) EXPECT_FALSE(board.Exists(p)) << p;
    EXPECT_TRUE(fs::is_symlink(board.Path("/config/board.ini")));
    EXPECT_TRUE(fs::is_symlink(board.Path("/config/panel/A.ini")));
}

// The leftover scan hands its folder over only where the name in it is the
// file the path opens; a name changed after the scan is opened as the board
// path opens now: a link swapped in leads nowhere outside, one in the tree
// to its target, and a removed file is missing.
TEST_P(FenceTest, FileOpenedThroughTheScannedFolderIsTheOneThePathOpens) {
    struct Row {
        const char* name;
        std::function<void()> afterScan;
        const char* read;
    };
    const std::string file = board.Path("/config/panel/A.ini");
    const Row rows[] = {
        {"unchanged", [] {}, "mine\n"},
        {"swapped for a link to outside",
         [&] {
             fs::remove(file);
             fs::create_symlink(outside + "/panel/A.ini", file);
         },
         "<missing>"},
        {"swapped for a link in the tree",
         [&] {
             fs::remove(file);
             fs::create_symlink("../real/f.ini", file);
         },
         "in the tree\n"},
        {"removed", [&] { fs::remove(file); }, "<missing>"},
    };
    board.Write("/config/real/f.ini", "in the tree\n");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(file);
        board.Write("/config/panel/A.ini", "mine\n");
        FolderOf folder;
        RemoveWriterLeftovers(BoardFile("/config/panel/A.ini"), nullptr, &folder);
        ASSERT_GE(folder.fd, 0);
        r.afterScan();
        EXPECT_EQ(ReadFd(OpenInFolder(folder, "/config/panel/A.ini", O_RDONLY, nullptr)), r.read);
        EXPECT_EQ(ReadBoardFile("/config/panel/A.ini"), r.read);
        close(folder.fd);
    }
    // A path that is a link when scanned hands no folder over: its name
    // there is not the file.
    fs::create_symlink("../real/f.ini", file);
    FolderOf folder;
    RemoveWriterLeftovers(BoardFile("/config/panel/A.ini"), nullptr, &folder);
    EXPECT_EQ(folder.fd, -1);
    EXPECT_EQ(ReadFd(OpenInFolder(folder, "/config/panel/A.ini", O_RDONLY, nullptr)),
              "in the tree\n");
    EXPECT_EQ(ReadAll(outside + "/panel/A.ini"), "precious\n");
}

// The root and the fence are read from their variables by their whole
// names: others that begin alike are not taken for them, wherever they
// stand in the environment.
TEST_P(FenceTest, RootAndFenceAreReadByTheirWholeNames) {
    board.MakeDir("/config");
    fs::create_symlink(outside + "/panel/A.ini", board.Path("/config/out.ini"));
    setenv("SYSTEMINFO_ROOTS", outside.c_str(), 1);
    setenv("SYSTEMINFO_ROOT_FENCES", outside.c_str(), 1);
    setenv("SYSTEMINFO_ROOT_FENC", outside.c_str(), 1);
    unsetenv("SYSTEMINFO_ROOT");  // set again after the others
    setenv("SYSTEMINFO_ROOT", board.Root().c_str(), 1);
    EXPECT_EQ(BoardFile("/config/out.ini"), board.Path("/config/out.ini"));
    EXPECT_EQ(ReadBoardFile("/config/out.ini"), "<missing>");
    setenv("SYSTEMINFO_ROOT_FENCE", outside.c_str(), 1);
    EXPECT_EQ(ReadBoardFile("/config/out.ini"), "precious\n");
    for (const char* name : {"SYSTEMINFO_ROOTS", "SYSTEMINFO_ROOT_FENCES", "SYSTEMINFO_ROOT_FENC",
                             "SYSTEMINFO_ROOT_FENCE"})
        unsetenv(name);
    EXPECT_EQ(ReadBoardFile("/config/out.ini"), "<missing>");
}

// A root folder removed and made again at its path (a board set up anew):
// reads, writes and the leftover scan all reach the new folder, whichever
// of them comes first after the change.
TEST_P(FenceTest, RootMadeAgainAtItsPathIsOpenedAfresh) {
    board.Write("/config/panel/A.ini", "first\n");
    EXPECT_EQ(ReadBoardFile("/config/panel/A.ini"), "first\n");
    const std::string leftover = "/config/panel/.A.ini.tmp-abc123";  // a cut writer's
    const std::function<void(int)> firsts[] = {
        [](int) { EXPECT_EQ(ReadBoardFile("/config/panel/A.ini"), "again\n"); },
        [](int round) {
            const std::string text = "written " + std::to_string(round) + "\n";
            EXPECT_TRUE(ReplaceFileAtomically(BoardFile("/config/panel/A.ini"), text));
            EXPECT_EQ(ReadBoardFile("/config/panel/A.ini"), text);
        },
        [&](int) {
            EXPECT_EQ(RemoveWriterLeftovers(BoardFile("/config/panel/A.ini")), 1);
            EXPECT_FALSE(board.Exists(leftover));
        },
    };
    int round = 0;
    for (const auto& first : firsts) {
        SCOPED_TRACE(round);
        fs::remove_all(board.Root());
        fs::create_directories(board.Root());
        board.Write("/config/panel/A.ini", "again\n");
        board.Write(leftover, "cut\n");
        first(round++);
        EXPECT_EQ(BoardPath("/config/panel/A.ini"), board.Path("/config/panel/A.ini"));
    }
}

// A sparse file of 10 GB ending in a trailer: every reader refuses it from
// its size, in the loads' words, and nothing is rewritten.
TEST_P(FenceTest, SparseFileOverTheCapIsRefusedFromItsSize) {
    const std::string path = board.Write("/config/panel/A.ini", "");
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string tail = Signed("");
        const off_t at = (off_t{10} << 30) - static_cast<off_t>(tail.size());
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    const std::string words = "cannot open " + path + ": larger than 67108864 bytes";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ini::Load("/config/panel/A.ini"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "iniparser: " + words + "\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(si->iniparser_CheckCS("/config/panel/A.ini"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "iniparser: " + words + "\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(si->iniparser_UpdateCS("/config/panel/A.ini"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "iniparser: " + words + "\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(integrity::CopyFile(path, board.Path("/CustomerBackup/panel/A.ini")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cp: " + words + "\n");
    EXPECT_FALSE(board.Exists("/CustomerBackup/panel/A.ini"));

    testing::internal::CaptureStderr();
    errno = 0;
    std::string bytes;
    EXPECT_FALSE(ReadBoardRegularFile("/config/panel/A.ini", 1024, &bytes));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), words + "\n");
    EXPECT_EQ(fs::file_size(path), uintmax_t{10} << 30);

    // A repair's copy onto it replaces it whole without reading it.
    board.Write("/CustomerBackup/panel/A.ini", Signed(kText));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(integrity::CopyFile(board.Path("/CustomerBackup/panel/A.ini"), path));
    testing::internal::GetCapturedStdout();
    ASSERT_LT(fs::file_size(path), 1024u);  // never read 10 GB back
    EXPECT_EQ(board.Read("/config/panel/A.ini"), Signed(kText));
}

}  // namespace
