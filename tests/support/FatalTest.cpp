/*
 * Runs the current test again in a child process and reports how the child ended, so that a
 * statement ending in abort() can be checked from outside. The parent puts the test name and the
 * index of the check into an environment variable; the child counts its checks the same way, runs
 * the statement whose index matches and skips the others. Both processes must therefore reach the
 * checks in the same order. The child's stdout comes back through a pipe, and its tail is compared
 * with the expected text.
 */
#include "FatalTest.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "SystemInfoFatal.h"

extern char** environ;

namespace testsupport {
namespace {

const char kChildVar[] = "SYSTEMINFO_FATAL_CHILD";

std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? std::string() : std::string(info->test_suite_name()) + "." + info->name();
}

std::string SelfPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    return buf;
}

}  // namespace

std::string FatalLine(const std::string& signature, int line) {
    return "ASSERT FAIL: ./src/SystemInfo " + signature + " " + std::to_string(line) + "\n";
}

int NextFatalIndex() {
    // Three checks in one test get 0, 1 and 2; the first check of a test with another name starts
    // at 0 again.
    static std::string test;
    static int index = 0;
    std::string now = CurrentTestName();
    if (now != test) {
        test = now;
        index = 0;
    }
    return index++;
}

bool InFatalChild() { return std::getenv(kChildVar) != nullptr; }

bool IsFatalChildFor(int index) {
    const char* want = std::getenv(kChildVar);
    return want != nullptr && want == CurrentTestName() + "#" + std::to_string(index);
}

void PrepareFatalChild() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // Text left in a stdio buffer can be lost at abort(), so what is pending goes out first and
    // later output is unbuffered.
    std::fflush(stdout);
    setvbuf(stdout, nullptr, _IONBF, 0);
    SystemInfo_SetFatalHandler(nullptr);
}

void FatalChildSurvived() {
    std::printf("\n<fatal path returned>\n");
    std::fflush(stdout);
    // A normal exit, so WIFSIGNALED is false in the parent and the check fails.
    _exit(97);
}

FatalChildResult RunFatalChild(int index) {
    FatalChildResult r;
    std::vector<std::string> argv;
    if (const char* emu = std::getenv("SYSTEMINFO_TEST_EMULATOR")) {
        std::istringstream words(emu);
        for (std::string w; words >> w;) argv.push_back(w);
    }
    argv.push_back(SelfPath());
    argv.push_back("--gtest_filter=" + CurrentTestName());
    std::vector<char*> cargv;
    // These pointers lead into the strings of argv, so they are taken after its last push_back;
    // growth would move the strings.
    for (std::string& a : argv) cargv.push_back(&a[0]);
    cargv.push_back(nullptr);

    std::string childVar = std::string(kChildVar) + "=" + CurrentTestName() + "#" + std::to_string(index);
    // The child's board trees cannot be removed by the child (it aborts), so
    // they go to a folder of the parent's.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sysinfo-fatal-XXXXXX").string();
    if (mkdtemp(&tmpl[0]) == nullptr) return r;
    std::string tmpVar = "TMPDIR=" + tmpl;
    std::vector<char*> env;
    // Inherited values are dropped, since getenv could find them before the ones added below.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, kChildVar, sizeof kChildVar - 1) != 0)
            env.push_back(*e);
    env.push_back(&childVar[0]);
    env.push_back(&tmpVar[0]);
    env.push_back(nullptr);

    int pipefd[2];
    if (pipe(pipefd) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addclose(&actions, pipefd[1]);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read() would not report end of file.
    close(pipefd[1]);
    if (rc == 0) {
        // The pipe is drained before waitpid, because a child blocked on a full pipe would not
        // end.
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    if (rc != 0) return r;
    r.status = status;
    r.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return r;
}

bool EndsWith(const std::string& output, const std::string& expected) {
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
        return s;
    };
    std::string out = trim(output), exp = trim(expected);
    // The size test comes first, as the unsigned subtraction would wrap for output shorter than
    // expected.
    return out.size() >= exp.size() && out.compare(out.size() - exp.size(), exp.size(), exp) == 0;
}

}  // namespace testsupport
