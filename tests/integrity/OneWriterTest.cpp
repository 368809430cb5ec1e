// The one writer against what a stored tree or an attacker puts in its way:
// links, owners, modes, read-only files, hard links, folders where nothing
// can be created, files that are not regular, paths leaving the root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BoardTree.h"
#include "FatalTest.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;
using testsupport::BoardTree;
using testsupport::FatalLine;

namespace {

const char kText[] = "[panel]\nname = PNL_A\n";
constexpr uid_t kNobody = 65534;

// The checksum covers the bytes of text alone, and the trailer is appended after it. Tests compare
// whole files with this string, so an extra or missing byte anywhere, the trailer included, fails
// them.
std::string Signed(const std::string& text) {
    return text + trailer::Text(trailer::Checksum(text.data(), text.size()));
}

// Files in the folder of a real path whose names start with '.': what a
// writer would leave behind.
std::vector<std::string> Hidden(const std::string& folder) {
    std::vector<std::string> out;
    // The scan does not descend into subfolders, and its order is unspecified. Callers therefore
    // test for emptiness, a count, or a single expected entry, and scan each folder where a
    // temporary file could appear on its own.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    return out;
}

// Runs op with the effective user id of nobody when the test runs as root,
// so that permissions bind; as is otherwise.
template <class Op>
auto AsNobody(Op op) -> decltype(op()) {
    const bool root = geteuid() == 0;
    if (root) {
        // Only the effective id changes. The real id stays root, which is what lets the seteuid(0)
        // below succeed. EXPECT is used because ASSERT returns without a value and so cannot stand
        // in a function that returns one.
        EXPECT_EQ(seteuid(kNobody), 0);
    }
    auto result = op();
    if (root) {
        EXPECT_EQ(seteuid(0), 0);
    }
    return result;
}

enum class Op {
    kRefresh,  // iniparser_UpdateCS
    kEdit,     // IniSetStr of panel:name
    kCheck,    // iniparser_CheckCS
};

// One case of the table. setUp fills a fresh board and returns the path as the board sees it,
// without the root in front; op then runs on that path, and check inspects the disk through the
// same board. A result of 1 means done, 0 refused or failed.
struct Row {
    const char* name;
    // Builds the case; the board path the operation is given.
    std::function<std::string(BoardTree&)> setUp;
    Op op;
    bool asNobody;
    int result;
    // What must hold afterwards.
    std::function<void(BoardTree&)> check;
};

// Goes through the loader rather than comparing bytes, so an edited file must also still parse.
// The value is copied into v before the dictionary is freed. The two fallback texts tell a file
// that did not load from one that loaded without the key.
std::string PanelValue(const std::string& boardPath) {
    dictionary* d = ini::Load(boardPath.c_str());
    std::string v = d != nullptr ? ini::GetString(d, "panel:name", "<missing>") : "<no file>";
    if (d != nullptr) iniparser_freedict(d);
    return v;
}

// The table is built once. Its functions capture nothing and get everything from the board they
// are handed, so rows do not depend on each other or on their order, and a new row needs no change
// to the test that runs them.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"link planted at the old temporary name",
         [](BoardTree& b) {
             b.Write("/config/f.ini", kText);
             b.Write("/outside/precious.txt", "precious\n");
             // A writer that opened this fixed name for writing would follow the link and
             // overwrite precious.txt. The check reads that file as well as the edited one, so it
             // catches a write that went through the link even if the edit itself worked.
             fs::create_symlink(b.Path("/outside/precious.txt"), b.Path("/config/.f.ini.new"));
             return std::string("/config/f.ini");
         },
         Op::kEdit, false, 1,
         [](BoardTree& b) {
             EXPECT_EQ(b.Read("/outside/precious.txt"), "precious\n");
             EXPECT_EQ(PanelValue("/config/f.ini"), "PNL_EDITED");
         }},
        {"symbolic link kept, its target replaced",
         [](BoardTree& b) {
             b.Write("/config/real/f.ini", kText);
             // The target is relative, so it resolves from the link's own folder, /config, and
             // stays inside the board.
             fs::create_symlink("real/f.ini", b.Path("/config/f.ini"));
             return std::string("/config/f.ini");
         },
         Op::kRefresh, false, 1,
         [](BoardTree& b) {
             // Renaming a new file over the link's own name would leave a regular file here and
             // the real file unsigned. Both folders are scanned below because a temporary file
             // could be made beside the link or beside its target.
             EXPECT_TRUE(fs::is_symlink(b.Path("/config/f.ini")));
             EXPECT_EQ(b.Read("/config/real/f.ini"), Signed(kText));
             EXPECT_TRUE(Hidden(b.Path("/config")).empty());
             EXPECT_TRUE(Hidden(b.Path("/config/real")).empty());
         }},
        {"owner, group and mode kept",
         [](BoardTree& b) {
             const std::string p = b.Write("/config/f.ini", kText);
             if (geteuid() == 0) {
                 // Only root may give a file away, so the ids are set and compared just when the
                 // test runs as root. A replacement file created by root would belong to root
                 // unless the writer carries the old ids over.
                 EXPECT_EQ(chown(p.c_str(), 1234, 4321), 0);
             }
             chmod(p.c_str(), 0640);
             return std::string("/config/f.ini");
         },
         Op::kEdit, false, 1,
         [](BoardTree& b) {
             struct stat st;
             ASSERT_EQ(stat(b.Path("/config/f.ini").c_str(), &st), 0);
             // The mask drops the file type bits of st_mode and keeps the permission, set-id and
             // sticky bits.
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             if (geteuid() == 0) {
                 EXPECT_EQ(st.st_uid, 1234u);
                 EXPECT_EQ(st.st_gid, 4321u);
             }
             EXPECT_EQ(PanelValue("/config/f.ini"), "PNL_EDITED");
         }},
        {"read-only file refused as opening it with \"w\" would be",
         [](BoardTree& b) {
             // Nobody needs search permission on the root to reach the file. Without it the
             // refusal would come from the path lookup and say nothing about the file's own mode.
             chmod(b.Root().c_str(), 0755);
             chmod(b.Write("/config/f.ini", kText).c_str(), 0444);
             // The folder is writable by everyone, so creating a temporary file and renaming it
             // over f.ini would be permitted. The refusal must therefore come from looking at the
             // mode of the file itself.
             chmod(b.Path("/config").c_str(), 0777);
             return std::string("/config/f.ini");
         },
         Op::kRefresh, true, 0,
         [](BoardTree& b) {
             EXPECT_EQ(b.Read("/config/f.ini"), kText);
             EXPECT_TRUE(Hidden(b.Path("/config")).empty());
         }},
        {"hard-linked file rewritten in place: every name sees the change",
         [](BoardTree& b) {
             b.Write("/config/f.ini", kText);
             fs::create_hard_link(b.Path("/config/f.ini"), b.Path("/config/other.ini"));
             return std::string("/config/f.ini");
         },
         Op::kRefresh, false, 1,
         [](BoardTree& b) {
             EXPECT_EQ(b.Read("/config/f.ini"), Signed(kText));
             EXPECT_EQ(b.Read("/config/other.ini"), Signed(kText));
             // A rename would have put a new file under f.ini with a link count of 1 and left
             // other.ini with the old bytes. A count of 2 shows that the same file was written.
             EXPECT_EQ(fs::hard_link_count(b.Path("/config/f.ini")), 2u);
         }},
        {"folder where no temporary file can be made: rewritten in place",
         [](BoardTree& b) {
             chmod(b.Root().c_str(), 0755);
             const std::string p = b.Write("/config/f.ini", kText);
             if (geteuid() == 0) {
                 // Nobody owns the file and may write it, while mode 0555 on the folder stops new
                 // names from being created there. Writing in place is then the one way left to
                 // succeed.
                 EXPECT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
             }
             chmod(b.Path("/config").c_str(), 0555);
             return std::string("/config/f.ini");
         },
         Op::kRefresh, true, 1,
         [](BoardTree& b) {
             // Gives the owner write permission back, so that a run without root can remove the
             // folder's contents later.
             chmod(b.Path("/config").c_str(), 0755);
             EXPECT_EQ(b.Read("/config/f.ini"), Signed(kText));
             EXPECT_TRUE(Hidden(b.Path("/config")).empty());
         }},
        {"a folder is no file to refresh",
         [](BoardTree& b) {
             b.MakeDir("/config/d.ini");
             return std::string("/config/d.ini");
         },
         Op::kRefresh, false, 0,
         [](BoardTree& b) { EXPECT_TRUE(fs::is_directory(b.Path("/config/d.ini"))); }},
        {"a folder is no file to check",
         [](BoardTree& b) {
             b.MakeDir("/config/d.ini");
             return std::string("/config/d.ini");
         },
         Op::kCheck, false, 0, [](BoardTree&) {}},
        {"a FIFO is refused without waiting for a writer (refresh)",
         [](BoardTree& b) {
             b.MakeDir("/config");
             // Opening a FIFO for reading normally blocks until some process opens it for writing,
             // and none does here. A writer or checker that opens it that way would hang the test
             // instead of failing it.
             EXPECT_EQ(mkfifo(b.Path("/config/p.ini").c_str(), 0644), 0);
             return std::string("/config/p.ini");
         },
         Op::kRefresh, false, 0,
         [](BoardTree& b) { EXPECT_TRUE(fs::is_fifo(b.Path("/config/p.ini"))); }},
        {"a FIFO is refused without waiting for a writer (check)",
         [](BoardTree& b) {
             b.MakeDir("/config");
             EXPECT_EQ(mkfifo(b.Path("/config/p.ini").c_str(), 0644), 0);
             return std::string("/config/p.ini");
         },
         Op::kCheck, false, 0, [](BoardTree&) {}},
        {"a FIFO is refused without waiting for a writer (edit)",
         [](BoardTree& b) {
             b.MakeDir("/config");
             EXPECT_EQ(mkfifo(b.Path("/config/p.ini").c_str(), 0644), 0);
             return std::string("/config/p.ini");
         },
         Op::kEdit, false, 0,
         [](BoardTree& b) { EXPECT_TRUE(fs::is_fifo(b.Path("/config/p.ini"))); }},
        {"\"..\" leading out of the root is a missing file",
         [](BoardTree& b) {
             b.Write("/config/f.ini", kText);
             std::ofstream(b.Root() + "-outside.ini") << kText;
             // With a root of /tmp/b this gives /config/../../b-outside.ini: the first ".." comes
             // back to the root, the second leaves it for /tmp, where /tmp/b-outside.ini really
             // exists. A plain join with the root would therefore find and sign that file.
             const std::string up =
                 "/config/../../" + fs::path(b.Root()).filename().string() + "-outside.ini";
             return up;
         },
         Op::kRefresh, false, 0,
         [](BoardTree& b) {
             std::ifstream in(b.Root() + "-outside.ini");
             std::string text((std::istreambuf_iterator<char>(in)), {});
             EXPECT_EQ(text, kText);
             // This file lies beside the board's root, not in it, so removing the board's tree
             // would not take it along.
             fs::remove(b.Root() + "-outside.ini");
         }},
        {"a link leading out of the root is a missing file",
         [](BoardTree& b) {
             std::ofstream(b.Root() + "-outside.ini") << kText;
             b.MakeDir("/config");
             fs::create_symlink(b.Root() + "-outside.ini", b.Path("/config/f.ini"));
             return std::string("/config/f.ini");
         },
         Op::kEdit, false, 0,
         [](BoardTree& b) {
             std::ifstream in(b.Root() + "-outside.ini");
             std::string text((std::istreambuf_iterator<char>(in)), {});
             EXPECT_EQ(text, kText);
             fs::remove(b.Root() + "-outside.ini");
         }},
        {"a link leading out of the root fails the check",
         [](BoardTree& b) {
             // The outside file carries a valid trailer, so a check that followed the link would
             // return 1. The expected 0 can only come from the link leaving the root.
             std::ofstream(b.Root() + "-outside.ini") << Signed(kText);
             b.MakeDir("/config");
             fs::create_symlink(b.Root() + "-outside.ini", b.Path("/config/f.ini"));
             return std::string("/config/f.ini");
         },
         Op::kCheck, false, 0, [](BoardTree& b) { fs::remove(b.Root() + "-outside.ini"); }},
        {"a relative path starting with \"-\" is taken under the root",
         [](BoardTree& b) {
             b.Write("/-f.ini", kText);
             return std::string("-f.ini");
         },
         Op::kRefresh, false, 1, [](BoardTree& b) { EXPECT_EQ(b.Read("/-f.ini"), Signed(kText)); }},
    };
    return rows;
}

// Gives each test a freshly reset stub and its own SystemInfo. The race hook is state shared by
// the whole process, so it is cleared here even when a test ended early on a failed assertion.
class OneWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdkstub::Reset();
        si = SystemInfo::GetInstance();
    }
    void TearDown() override {
        files::SetAtomicWriteRaceHookForTest(nullptr);
        delete si;
    }
    SystemInfo* si = nullptr;
};

TEST_F(OneWriterTest, HostileTreesAndPaths) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.name);
        BoardTree board;
        const std::string path = r.setUp(board);
        // The current folder holds a file of the same name: never the one used.
        const std::string elsewhere = board.Root() + "-cwd";
        fs::create_directories(elsewhere);
        ASSERT_EQ(chdir(elsewhere.c_str()), 0);
        // The decoy takes the last component of the row's path, for example f.ini for
        // /config/f.ini. It is unsigned, so an operation that wrongly used the current folder
        // would change its bytes, which are compared at the end of the loop.
        std::ofstream(elsewhere + "/" + fs::path(path).filename().string()) << kText;
        testing::internal::CaptureStdout();
        int result = -1;
        auto run = [&]() -> int {
            // IniSetStr is given pointers to writable characters, so the arguments are local
            // copies and the path kept for the later comparisons cannot be altered through them.
            std::string p = path, k = "panel:name", v = "PNL_EDITED";
            switch (r.op) {
                case Op::kRefresh:
                    return si->iniparser_UpdateCS(p.c_str());
                case Op::kEdit:
                    return si->IniSetStr(&p[0], &k[0], &v[0]);
                case Op::kCheck:
                    return si->iniparser_CheckCS(p.c_str());
            }
            return -1;
        };
        result = r.asNobody ? AsNobody(run) : run();
        testing::internal::GetCapturedStdout();
        // The old folder is restored before the checks run and before the decoy folder, which was
        // the current one, is removed.
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(result, r.result);
        r.check(board);
        std::ifstream in(elsewhere + "/" + fs::path(path).filename().string());
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), kText);
        fs::remove_all(elsewhere);
    }
}

TEST_F(OneWriterTest, ReadOnlyEditSaysWhatOpeningWithWSays) {
    BoardTree board;
    chmod(board.Root().c_str(), 0755);
    chmod(board.Write("/config/f.ini", kText).c_str(), 0444);
    std::string p = "/config/f.ini", k = "panel:name", v = "PNL_B";
    testing::internal::CaptureStdout();
    const VAPI_BOOL result = AsNobody([&] { return si->IniSetStr(&p[0], &k[0], &v[0]); });
    // The message names the real path under the root, although the caller passed the board path.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Can not open " + board.Path(p) + ". \n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(board.Read(p), kText);
}

// A writer that does not lock replaces the file between the read and the
// rename: the rewrite starts again from the new bytes, and keeps them.
TEST_F(OneWriterTest, FileReplacedUnderTheRewriteIsReadAgain) {
    BoardTree board;
    // The hook captures nothing, so what it needs has to be static. Both values are set again
    // before use.
    static std::string g_path;
    static int g_races;
    g_path = board.Write("/config/f.ini", "[panel]\nname = A\nother = 1\n");
    g_races = 0;
    files::SetAtomicWriteRaceHookForTest([](const std::string&) {
        // Only the first call replaces the file. The second attempt then meets no race and
        // succeeds, which is why the count ends at 2.
        if (g_races++ > 0) return;
        const std::string side = g_path + ".side";
        std::ofstream(side) << "[panel]\nname = A\nother = 2\n";
        std::rename(side.c_str(), g_path.c_str());
    });
    std::string p = "/config/f.ini", k = "panel:name", v = "B";
    testing::internal::CaptureStdout();
    EXPECT_EQ(si->IniSetStr(&p[0], &k[0], &v[0]), 1);
    testing::internal::GetCapturedStdout();
    // "name = B" comes from the edit and "other = 2" from the competing writer. A value of 1 would
    // mean that the first, outdated read had been written back.
    EXPECT_EQ(board.Read(p), "[panel]\nname = B\nother = 2\n");
    EXPECT_EQ(g_races, 2);

    // Replaced on every attempt: refused, the last writer's bytes kept.
    g_races = -100;
    files::SetAtomicWriteRaceHookForTest([](const std::string&) {
        ++g_races;
        const std::string side = g_path + ".side";
        std::ofstream(side) << "[panel]\nname = C" << g_races << "\n";
        std::rename(side.c_str(), g_path.c_str());
    });
    std::string error;
    EXPECT_FALSE(files::RewriteFile(
        g_path,
        [](const std::string& now, std::string* out) {
            *out = now + "; more\n";
            return true;
        },
        &error));
    EXPECT_NE(error.find("changed by another writer"), std::string::npos) << error;
    EXPECT_EQ(board.Read(p), "[panel]\nname = C-98\n");
    EXPECT_TRUE(Hidden(board.Path("/config")).empty());
}

// Leftovers of a cut (a temporary file of the writer, the fixed name older
// builds used) go with the next rewrite of the same file; other files stay.
TEST_F(OneWriterTest, LeftoversOfACutAreRemovedByTheNextRewrite) {
    BoardTree board;
    const std::string path = board.Write("/config/f.ini", kText);
    // Stops the writer once its temporary file exists but before it takes the real name, as a
    // power cut there would. The call reports failure and leaves exactly one hidden file.
    files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kBeforeRename);
    EXPECT_FALSE(files::ReplaceFileAtomically(path, "cut\n"));
    files::SetAtomicWriteInterruptForTest(files::AtomicWriteStage::kNone);
    ASSERT_EQ(Hidden(board.Path("/config")).size(), 1u);
    EXPECT_TRUE(files::IsWriterTempName(
        fs::path(Hidden(board.Path("/config"))[0]).filename().string(), "f.ini"));
    board.Write("/config/.f.ini.new", "old leftover\n");
    board.Write("/config/.g.ini.new", "another file's\n");
    EXPECT_TRUE(files::ReplaceFileAtomically(path, "whole\n"));
    EXPECT_EQ(board.Read("/config/f.ini"), "whole\n");
    // The leftovers of f.ini are gone under both naming schemes. The one of g.ini has the same
    // form but belongs to another file, so it must survive.
    EXPECT_EQ(Hidden(board.Path("/config")),
              std::vector<std::string>{board.Path("/config/.g.ini.new")});
}

// Under the dry-run switch every writer entry reads and asks its change as
// usual, answers as a real write would, and leaves every byte and name as
// it was: the tool's read-only commands rely on it.
TEST_F(OneWriterTest, DryRunAsksTheChangeAndWritesNothing) {
    BoardTree board;
    const std::string path = board.Write("/config/f.ini", kText);
    board.Write("/config/.f.ini.tmp-abc123", "a leftover\n");
    std::vector<std::string> seen;
    int listened = 0;
    static int* listenedCount;
    // The listener captures nothing and reaches the local counter through this static pointer. It
    // is unset before the counter goes out of scope.
    listenedCount = &listened;
    files::SetWriteListener([](const std::string&, const std::string&) { ++*listenedCount; });
    files::SetWriterDryRun(true);
    std::string error;
    EXPECT_TRUE(files::RewriteFile(
        path,
        [&](const std::string& current, std::string* out) {
            seen.push_back(current);
            *out = current + "x = 1\n";
            return true;
        },
        &error))
        << error;
    EXPECT_FALSE(files::RewriteFile(
        path, [](const std::string&, std::string*) { return false; }, &error));
    EXPECT_EQ(error, "");  // declined, as a real rewrite says it
    // Unlike RewriteFile, this entry accepts a missing file and tells the change so with a null
    // pointer, recorded here as "(none)". It answers true although new.ini is not created.
    EXPECT_TRUE(files::RewriteOrCreateFile(
        board.Path("/config/new.ini"),
        [&](const std::string* current, std::string* out) {
            seen.push_back(current == nullptr ? "(none)" : *current);
            *out = kText;
            return true;
        },
        &error));
    EXPECT_FALSE(files::RewriteFile(
        board.Path("/config/missing.ini"), [](const std::string&, std::string*) { return true; },
        &error));
    EXPECT_TRUE(files::ReplaceFileAtomically(path, "replaced\n"));
    // A leftover of f.ini does exist, yet none is reported removed under the switch. The real
    // write at the end of the test takes it away.
    EXPECT_EQ(files::RemoveWriterLeftovers(path), 0);
    EXPECT_EQ(si->iniparser_UpdateCS("/config/f.ini"), 1);
    files::SetWriterDryRun(false);
    files::SetWriteListener(nullptr);

    EXPECT_EQ(seen, (std::vector<std::string>{kText, "(none)"}));
    EXPECT_EQ(listened, 0);
    EXPECT_EQ(board.Read("/config/f.ini"), kText);
    EXPECT_FALSE(fs::exists(board.Path("/config/new.ini")));
    EXPECT_EQ(Hidden(board.Path("/config")),
              std::vector<std::string>{board.Path("/config/.f.ini.tmp-abc123")});
    // The same calls without the switch write.
    EXPECT_EQ(si->iniparser_UpdateCS("/config/f.ini"), 1);
    EXPECT_EQ(board.Read("/config/f.ini"), Signed(kText));
    EXPECT_TRUE(Hidden(board.Path("/config")).empty());
}

TEST_F(OneWriterTest, TooLargeAFileIsNeitherReadNorRewritten) {
    BoardTree board;
    const std::string path = board.Write("/config/big.ini", kText);
    // Extends the file to one byte past the limit without writing that much data. The exact size
    // afterwards shows that the refused refresh neither cut the file nor added a trailer.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(files::kMaxConfigFileSize) + 1), 0);
    std::string bytes, error;
    EXPECT_FALSE(files::ReadRegularFile(path, files::kMaxConfigFileSize, &bytes, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_EQ(si->iniparser_UpdateCS("/config/big.ini"), 0);
    EXPECT_EQ(fs::file_size(path), files::kMaxConfigFileSize + 1);
}

// Edits are never fatal: a path no backup path can be made from (no folder,
// or a backup path past the board's 255-byte buffer) is edited and signed;
// only the comparison with a backup is skipped, with a line saying so.
TEST_F(OneWriterTest, EditOfAPanelPathWithoutABackupPathIsMadeWithoutTheBackupCheck) {
    // The file name is 240 + 4 = 244 bytes, which common file systems accept, while the whole path
    // is 14 + 240 + 4 = 258 bytes and already passes the 255-byte buffer before any backup folder
    // is put in front.
    const std::string longName = "/config/panel/" + std::string(240, 'p') + ".ini";
    const struct {
        std::string panel, message;
    } rows[] = {
        {"P.ini",
         "WARNING: P.ini names no folder; it has no backup path and is edited without "
         "comparing with one.\n"},
        {longName, "WARNING: the backup path of " + longName +
                       " is too long; it is edited without comparing with its backup.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.panel);
        BoardTree board;
        board.Write("/config/sys.ini", Signed("[model]\ngModelName = /config/model/m.ini\n"));
        board.Write("/config/model/m.ini", Signed("[panel]\nm_pPanelName = " + row.panel + "\n"));
        // A panel path without a leading slash is taken under the root, so P.ini is written as
        // /P.ini.
        const std::string file = row.panel[0] == '/' ? row.panel : "/" + row.panel;
        board.Write(file, Signed(kText));
        testing::internal::CaptureStdout();
        EXPECT_EQ(si->IniUpdatePanelini("panel:name", "B"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.message);
        EXPECT_EQ(board.Read(file), Signed("[panel]\nname = B\n"));
    }
}

// A file of the set that no longer loads (a NUL byte, a flipped byte that
// makes a line a syntax error) is restored from a whole backup before the
// start-up goes on; without one the start-up ends at the file's load line.
struct Unloadable {
    const char* name;
    const char* path;
    const char* backup;
    int loadLine;
};
const Unloadable kUnloadable[] = {
    {"model", "/config/model/Customer_KR55.ini", "/CustomerBackup/model/Customer_KR55.ini", 6214},
    {"panel", "/config/panel/PNL_KR55_1920x1080.ini",
     "/CustomerBackup/panel/PNL_KR55_1920x1080.ini", 6269},
    {"DLC", "/config/DLC/DLC.ini", "/CustomerBackup/DLC/DLC.ini", 6285},
    {"ColorMatrix", "/config/ColorMatrix/ColorMatrix.ini",
     "/CustomerBackup/ColorMatrix/ColorMatrix.ini", 6295},
    {"pcmode", "/config/pcmode/PcModeTimingTable.ini",
     "/CustomerBackup/pcmode/PcModeTimingTable.ini", 6307},
};

std::string Unloadably(std::string bytes, bool nul) {
    if (nul) {
        bytes[bytes.size() / 2] = '\0';
    } else {
        // The first section header loses its closing bracket.
        const size_t close = bytes.find(']', bytes.find("\n["));
        bytes[close] = '}';
    }
    return bytes;
}

TEST(DamagedStartTest, WholeBackupIsRestoredAndLoaded) {
    for (const Unloadable& u : kUnloadable) {
        for (bool nul : {true, false}) {
            SCOPED_TRACE(std::string(u.name) + (nul ? " NUL byte" : " syntax error"));
            sdkstub::Reset();
            BoardTree board;
            board.CopyExampleBoard();
            board.Write(u.path, Unloadably(board.Read(u.path), nul));
            // Confirms that the damage really stops the load. Otherwise the start-up could pass
            // without restoring anything.
            ASSERT_EQ(ini::Load(u.path), nullptr);
            SystemInfo* si = SystemInfo::GetInstance();
            testing::internal::CaptureStdout();
            si->LoadIniFile();
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("'" + board.Path(u.backup) + "' -> '" + board.Path(u.path) + "'\n"),
                      std::string::npos)
                << out;
            EXPECT_EQ(board.Read(u.path), board.Read(u.backup));
            EXPECT_EQ(si->CheckIniCS(), 1);
            si->FreeIniFile();
            delete si;
        }
    }
}

TEST(DamagedStartTest, WithoutAWholeBackupTheLoadLineEnds) {
    const char kLoadSig[] = "void SystemInfo::LoadIniFile()";
    for (const Unloadable& u : kUnloadable) {
        for (bool damagedBackup : {false, true}) {
            EXPECT_FATAL(
                {
                    BoardTree board;
                    board.CopyExampleBoard();
                    board.Write(u.path, Unloadably(board.Read(u.path), true));
                    if (damagedBackup)
                        board.Write(u.backup, board.Read(u.backup) + "x");
                    else
                        board.Remove(u.backup);
                    SystemInfo::GetInstance()->LoadIniFile();
                },
                FatalLine(kLoadSig, u.loadLine));
        }
    }
}

}  // namespace

namespace {

// An empty model or panel INI path would make the next start-up end fatally
// at that file's load: refused, the file that names it untouched.
TEST(EmptyIniNameTest, IsRefused) {
    struct Case {
        const char* name;
        VAPI_BOOL (*edit)(SystemInfo*);
        const char* message;
        const char* untouched;
    } cases[] = {
        {"model name", [](SystemInfo* s) { return s->IniUpdateModelName(""); },
         "ERROR: the model INI path is empty; sys.ini is not edited.\n", "/config/sys.ini"},
        {"panel name", [](SystemInfo* s) { return s->IniUpdatePanelName(""); },
         "ERROR: the panel INI path is empty; the model INI is not edited.\n",
         "/config/model/m.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdkstub::Reset();
        BoardTree board;
        board.Write("/config/sys.ini", Signed("[model]\ngModelName = /config/model/m.ini\n"));
        board.Write("/config/model/m.ini", Signed("[panel]\nm_pPanelName = /config/panel/p.ini\n"));
        // Taken before the call, so the comparison covers the whole file, its trailer included.
        // For an empty model name that is sys.ini, for an empty panel name the model INI.
        const std::string before = board.Read(c.untouched);
        SystemInfo* si = SystemInfo::GetInstance();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.edit(si), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(board.Read(c.untouched), before);
        delete si;
    }
}

}  // namespace
