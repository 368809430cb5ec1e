// systeminfo serve beside other writers: a tree changed on disk is never
// saved over, one server per tree, a fatal configuration is saved only when
// forced, and nothing is left behind or handed to the children.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "BoardTree.h"
#include "ServeServer.h"

namespace {

using namespace servetest;

// Drives a running server over HTTP while something else touches the same board or its working
// copies: the tool's set command, a direct file write, a second server or a signal. An edit posted
// to /api/set stays pending until /api/save writes it to the tree, so the tests compare the
// server's answers with what they read from the board themselves. Set and PanelValue go past the
// server; Set returns an empty string on success and the tool's output otherwise, so a failed
// comparison shows the cause.
std::string Set(const BoardTree& board, const std::string& key, const std::string& value) {
    auto r = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"set", "--root", board.Root(), "panel", key, value}));
    return r.status == 0 ? std::string() : r.out + r.err;
}

// The text of key in the panel file of board ("m_ePanelLinkType = 7" gives "7").
std::string PanelValue(const BoardTree& board, const std::string& key) {
    // The key comes without the "panel:" that the API wants. The first line starting with it wins,
    // whatever its section, and anything after the value on that line is returned too.
    std::istringstream in(board.Read(kPanel));
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0 && line.find('=') != std::string::npos) {
            std::string v = line.substr(line.find('=') + 1);
            return v.substr(v.find_first_not_of(' '));
        }
    return "";
}

TEST_F(ServeTest, AChangeOnDiskIsTakenNeverSavedOver) {
    Post("/api/set", {{"file", kPanel}, {"key", "panel:m_ePanelLinkType"}, {"value", "5"}});
    // Of the two pending edits, the other writer below contradicts the first and leaves this one's
    // key alone; the later take must treat them differently.
    Post("/api/set", {{"file", kPanel}, {"key", "panel:m_bPanelDither"}, {"value", "0"}});
    // Another writer: the same key as a pending edit, and one of its own.
    ASSERT_EQ(Set(board_, "panel:m_ePanelLinkType", "3"), "");
    ASSERT_EQ(Set(board_, "panel:m_bPanelSwapPort", "1"), "");

    const json pending = Get("/api/pending");
    // Both edits carry the mark although one key was rewritten, because the mark follows the file.
    // Likewise the two outside writes give one entry in the diff.
    ASSERT_EQ(pending.size(), 2u);
    for (const json& e : pending) EXPECT_TRUE(e["changed_on_disk"].get<bool>()) << e.dump();
    const json changed = Get("/api/diff")["changed_on_disk"];
    ASSERT_EQ(changed.size(), 1u) << changed.dump();
    EXPECT_EQ(changed[0]["file"], kPanel);
    EXPECT_EQ(changed[0]["change"], "changed");
    EXPECT_EQ(Get("/api/run")["changed_on_disk"], changed);

    json answer = Post("/api/save", json::object(), 409);
    EXPECT_EQ(answer["refused"], "changed-on-disk");
    const std::string error = answer["error"];
    for (const char* named : {kPanel, "panel:m_ePanelLinkType", "panel:m_bPanelDither"})
        EXPECT_NE(error.find(named), std::string::npos) << named << " in " << error;
    EXPECT_EQ(PanelValue(board_, "m_ePanelLinkType"), "3") << "saved over the other writer";

    // Taking the disk's file keeps the edit it did not contradict.
    answer = Post("/api/take", {{"file", kPanel}});
    // The three values decide it: the link type was 1, the disk now has 3 and the edit wants 5, so
    // both sides moved and the disk wins. The dither key did not move on disk, so its edit is
    // applied again on top of the new file.
    ASSERT_EQ(answer["conflicts"].size(), 1u) << answer["conflicts"].dump();
    EXPECT_EQ(answer["conflicts"][0]["key"], "panel:m_ePanelLinkType");
    EXPECT_EQ(answer["conflicts"][0]["yours"], "5");
    EXPECT_EQ(answer["conflicts"][0]["was"], "1");
    EXPECT_EQ(answer["conflicts"][0]["disk"], "3");
    ASSERT_EQ(answer["reapplied"].size(), 1u);
    EXPECT_EQ(answer["reapplied"][0]["key"], "panel:m_bPanelDither");
    EXPECT_TRUE(answer["changed_on_disk"].empty());
    EXPECT_EQ(PanelMember(answer["run"], "m_ePanelLinkType"), 3);
    EXPECT_EQ(PanelMember(answer["run"], "m_bPanelDither"), 0);

    // The save that got 409 now passes, since the server has taken the disk's file. The result
    // mixes both writers: 3 and 1 from the disk, 0 from the pending edit.
    answer = Post("/api/save", json::object());
    EXPECT_EQ(answer["check"]["status"], 0) << answer["check"].dump();
    EXPECT_EQ(PanelValue(board_, "m_ePanelLinkType"), "3");
    EXPECT_EQ(PanelValue(board_, "m_bPanelSwapPort"), "1");
    EXPECT_EQ(PanelValue(board_, "m_bPanelDither"), "0");
}

TEST_F(ServeTest, OneSpellingPerFile) {
    const std::string spellings[] = {"/config/panel//PNL_KR55_1920x1080.ini",
                                     "/config/./panel/PNL_KR55_1920x1080.ini", kPanel};
    int value = 2;
    for (const std::string& file : spellings)
        Post("/api/set", {{"file", file},
                          {"key", "panel:m_ePanelLinkType"},
                          {"value", std::to_string(value++)}});
    const json pending = Get("/api/pending");
    // The loop posts 2, 3 and 4 under three spellings of one path. A single entry with 4 shows
    // that each post replaced the one before, and the path is reported in its plain form.
    ASSERT_EQ(pending.size(), 1u) << pending.dump();
    EXPECT_EQ(pending[0]["file"], kPanel);
    EXPECT_EQ(pending[0]["value"], "4");
}

TEST_F(ServeTest, ASecondServerOnTheTreeNamesTheFirstAndEnds) {
    auto second = testsupport::RunCommandSplit(
        testsupport::ToolCommandLine({"serve", "--root", board_.Root(), "--port", "0"}));
    EXPECT_EQ(second.status, 2) << second.out << second.err;
    EXPECT_EQ(second.out, "");
    // pid_ is the server itself, not a shell around it, because Start spawns the tool directly;
    // the number can therefore be compared with the one in the message.
    EXPECT_NE(second.err.find("pid " + std::to_string(pid_)), std::string::npos) << second.err;
    EXPECT_TRUE(Get("/api/pending").empty()) << "the first server is still up";
}

TEST_F(ServeTest, SaveOfAFatalOrRepairedConfigurationAsksFirst) {
    struct Case {
        const char* what;
        std::string file, key, value;
        const char* refused;
        const char* reason;  // in the error and the reasons
    } cases[] = {
        {"restored at start-up", kPanel, "panel:m_ePanelLinkType", "7", "repair",
         "/config/pcmode/PcModeTimingTable.ini:282: no valid checksum trailer: the start-up "
         "check restores /CustomerBackup/pcmode/PcModeTimingTable.ini over this file"},
        {"fatal", "/config/sys.ini", "model:gModelName", "/config/model/none.ini", "fatal",
         "/config/sys.ini:18: names /config/model/none.ini, which does not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one server and one board. Dropping pending edits here is what makes the
        // count of one further down hold for the case's own edit.
        Post("/api/revert", json::object());
        if (std::string(c.refused) == "repair") {
            // A tree file whose trailer no longer matches: the working copy
            // takes it, and Save would see its edit restored over.
            const char kTable[] = "/config/pcmode/PcModeTimingTable.ini";
            std::string text = board_.Read(kTable);
            text.insert(text.find('\n') + 1, "; hand-edited\n");
            board_.Write(kTable, text);
            // The table was changed behind the server's back, so it has to be read again.
            // Otherwise the save could be refused as changed-on-disk, as in the first test, before
            // the repair is looked at.
            Post("/api/revert", json::object());
        }
        const std::string before = board_.Read(c.file);
        Post("/api/set", {{"file", c.file}, {"key", c.key}, {"value", c.value}});
        json answer = Post("/api/save", json::object(), 409);
        EXPECT_EQ(answer["refused"], c.refused) << answer["error"];
        EXPECT_EQ(answer["error"].get<std::string>().find("not saved: " + std::string(c.reason)),
                  0u)
            << answer["error"];
        EXPECT_NE(answer["reasons"].dump().find(c.reason), std::string::npos)
            << answer["reasons"].dump();
        // A refusal must leave both sides as they were: the file unchanged and the edit still
        // pending, so that the forced save below has something to write.
        EXPECT_EQ(board_.Read(c.file), before);
        EXPECT_EQ(Get("/api/pending").size(), 1u);
        // Force has to be the boolean true. A string such as "yes" is a bad request, not a silent
        // yes and not a plain refusal.
        Post("/api/save", {{"force", "yes"}}, 400);
        answer = Post("/api/save", {{"force", true}});
        EXPECT_TRUE(answer["pending"].empty());
        EXPECT_NE(board_.Read(c.file).find(c.value), std::string::npos);
    }
}

TEST_F(ServeTest, EndsOnSighupAndRemovesCopiesWhoseServerIsGone) {
    const std::vector<std::string> first = WorkingCopies();
    ASSERT_EQ(first.size(), 1u);
    // Killed outright: its copy stays, until the next server starts.
    kill(pid_, SIGKILL);
    // The signal is already sent; this call collects the dead child and resets pid_ so that Start
    // can be used again. Its result is false here and is not needed.
    Stop();
    ASSERT_EQ(WorkingCopies(), first);
    // A copy whose owner still runs (here this test holds its mark) stays.
    const std::string live = tmp_ + "/systeminfo-serve-live";
    std::filesystem::create_directory(live);
    // The lock belongs to the open file and would be shared by a child that inherited the
    // descriptor. O_CLOEXEC keeps it out of the server started below, so this test alone holds the
    // mark.
    const int mark = open((live + "/owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(mark, 0);
    ASSERT_EQ(flock(mark, LOCK_EX), 0);
    Start();
    std::vector<std::string> now = WorkingCopies();
    // The two are the locked folder and the new server's own copy; the killed server's copy was
    // removed at start.
    EXPECT_EQ(now.size(), 2u);
    EXPECT_EQ(std::count(now.begin(), now.end(), first[0]), 0) << "the stale copy is still there";
    EXPECT_EQ(std::count(now.begin(), now.end(), live), 1);
    close(mark);

    Post("/api/set", {{"file", kPanel}, {"key", "panel:m_ePanelLinkType"}, {"value", "7"}});
    // An unsaved edit is pending at this point and must not hold up the exit. The copy with it
    // goes away, while the other folder stays even though its lock was released after the start.
    EXPECT_TRUE(Stop(SIGHUP)) << "SIGHUP did not end the server cleanly";
    now = WorkingCopies();
    EXPECT_EQ(now, std::vector<std::string>{live});
}

TEST_F(ServeTest, ChildrenStartWithOnlyStdinStdoutAndStderr) {
    // The children's emulator hook, here a script that becomes a listing of
    // the descriptors each child is started with (exec: the shell's own are
    // closed or kept apart, and nothing is saved for a redirection).
    const std::string script = tmp_ + "/fds.sh", logs = tmp_ + "/fds";
    std::filesystem::create_directory(logs);
    {
        std::ofstream out(script);
        // The shell expands $$ to its own process number, which gives each child a separate log.
        // The quotes around the folder close before it, as single quotes would keep it from being
        // expanded.
        out << "#!/bin/sh\nexec ls -l /proc/self/fd > '" << logs << "'/$$\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The variable can be given only when the process is spawned, so the server from SetUp is
    // replaced by one that has it.
    Stop();
    Start({"SYSTEMINFO_EMULATOR=" + script});
    // The script lists descriptors and does not run the command it was given, so this post serves
    // to make the server start children and its answer is not looked at.
    Post("/api/set", {{"file", kPanel}, {"key", "panel:m_ePanelLinkType"}, {"value", "7"}});
    int children = 0;
    const std::regex entry(R"(\s(\d+) -> (.*)$)");
    for (const auto& log : std::filesystem::directory_iterator(logs)) {
        ++children;
        std::map<int, std::string> open;
        std::ifstream in(log.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, entry)) open[std::stoi(m[1])] = m[2];
        }
        // Standard output is the log itself and must be listed. Without this check a log that the
        // pattern failed to match would give an empty map and pass.
        ASSERT_EQ(open.count(1), 1u) << log.path();
        for (const auto& [fd, target] : open)
            if (fd > 2) {  // ls's own, reading the listing's folder, aside
                EXPECT_EQ(target.compare(0, 6, "/proc/"), 0)
                    << "a child inherits " << fd << " -> " << target;
            }
    }
    // With no logs the loop checks nothing, so a lower bound on the children keeps the test from
    // passing empty.
    EXPECT_GE(children, 3);
}

}  // namespace
