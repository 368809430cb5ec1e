// One systeminfo serve on a copy of the example board, started on port 0
// on 127.0.0.1 and always stopped, for the serve tests.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "BoardTree.h"

// Runs the tool's serve command as a child process and lets a test talk to it over HTTP. SetUp
// copies the board and makes the temporary directory first, since Start hands both to the child;
// Start then reads the printed URL from a pipe to get the port and token that the request helpers
// use. pid_ tells whether a child is running: Start sets it and Stop puts it back to -1, so a test
// may call Stop and then Start to restart on the same board.
extern char** environ;

namespace servetest {

using nlohmann::json;
using testsupport::BoardTree;

inline bool ThreadsUnavailable() {
    const char* emulator = std::getenv("SYSTEMINFO_TEST_EMULATOR");
    return emulator != nullptr && emulator[0] != '\0';
}

inline const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";

class ServeTest : public ::testing::Test {
protected:
    // A skip or a failed assertion returns from here early, and TearDown still runs, so it must
    // cope with pid_ at -1 and an empty tmp_.
    void SetUp() override {
        if (ThreadsUnavailable())
            GTEST_SKIP() << "the server's threads cannot start under the emulator";
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "no systeminfo tool built";
        board_.CopyExampleBoard();
        // The server's TMPDIR, where its working copies go.
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/serve-tmp-XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        tmp_ = tmpl;
        if (StartsAtSetUp()) Start();
    }
    void TearDown() override {
        Stop();
        if (!tmp_.empty()) std::filesystem::remove_all(tmp_);
    }
    virtual bool StartsAtSetUp() const { return true; }

    // A server on the board with TMPDIR at tmp_ and env added ("NAME=value").
    void Start(const std::vector<std::string>& env = {}) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        std::string tool = testsupport::ToolPath();
        std::vector<std::string> args = {tool, "serve", "--root", board_.Root(), "--port", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The inherited TMPDIR is dropped below, so the child sees one value. Other names are not
        // filtered: one given in env and also inherited appears twice, the given one first.
        std::vector<std::string> vars = {"TMPDIR=" + tmp_};
        vars.insert(vars.end(), env.begin(), env.end());
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).compare(0, 7, "TMPDIR=") != 0) vars.push_back(*e);
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // While the parent holds a write end, the pipe cannot reach end of file. A child that died
        // before printing would then cost the full 200 polls instead of ending the loop at once.
        close(pipeFds[1]);
        // The URL line, within 20 s.
        std::string line;
        for (int i = 0; i < 200 && line.find('\n') == std::string::npos; ++i) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
        url_ = line.substr(0, line.find('\n'));
        const std::string prefix = "http://127.0.0.1:";
        ASSERT_EQ(url_.compare(0, prefix.size(), prefix), 0) << "printed: " << line;
        port_ = std::atoi(url_.c_str() + prefix.size());
        // The 6 is the length of "token=". The token runs to the end of the URL, so a parameter
        // after it would break the length check below.
        token_ = url_.substr(url_.find("token=") + 6);
        ASSERT_EQ(token_.size(), 64u);
    }

    // signo, then SIGKILL after 10 s; whether it ended by itself with status 0.
    bool Stop(int signo = SIGTERM) {
        // Lets TearDown run after a test has already stopped the server. Without it kill would get
        // -1, which signals every process the user may signal.
        if (pid_ <= 0) return false;
        kill(pid_, signo);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                ended = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        // A child that the signal itself killed fails WIFEXITED, so true means the server caught
        // the signal and left with status 0.
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The working copies in tmp_.
    std::vector<std::string> WorkingCopies() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(tmp_))
            if (e.path().filename().string().compare(0, 17, "systeminfo-serve-") == 0)
                found.push_back(e.path().string());
        return found;
    }

    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(10);
        c.set_read_timeout(30);
        return c;
    }
    httplib::Headers Auth() { return {{"X-Token", token_}}; }

    // A request without a response gives null, and a body that is not JSON gives a discarded value
    // instead of an exception, so the test runs on and reports more.
    json Post(const std::string& path, const json& body, int expected = 200) {
        auto r = Client().Post(path.c_str(), Auth(), body.dump(), "application/json");
        EXPECT_TRUE(r) << path;
        if (!r) return json();
        EXPECT_EQ(r->status, expected) << path << ": " << r->body.substr(0, 2000);
        return json::parse(r->body, nullptr, false);
    }
    json Get(const std::string& path) {
        auto r = Client().Get(path.c_str(), Auth());
        EXPECT_TRUE(r && r->status == 200) << path;
        return r ? json::parse(r->body, nullptr, false) : json();
    }

    // The result points into run, which must outlive it; PanelMember returns a copy and may be
    // given a temporary.
    static const json* Call(const json& run, const std::string& name) {
        for (const json& c : run["calls"])
            if (c["call"] == name) return &c;
        return nullptr;
    }
    static json PanelMember(const json& run, const std::string& member) {
        const json* c = Call(run, "vapi_syscfg_fetch::SetPanelInfoCfg");
        return c != nullptr ? (*c)["args"][0][member] : json();
    }

    BoardTree board_;
    std::string tmp_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string url_, token_;
};

}  // namespace servetest
