// The serve page as an engineer uses it: systeminfo serve on a copy of the
// example board, its page in headless Chromium, one curve point typed in
// again and again. Each edit is timed from the input's change to the end of
// the page's redraw (POST /api/set, the server's three child runs and the
// page's update); its goal is half a second. The page's size after the
// first render goes beside it: elements and height in CSS pixels.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchBoard.h"
#include "HeadlessChromium.h"
#include "Verdicts.h"

extern char** environ;

namespace {

constexpr int kEdits = 8;
constexpr double kGoalSeconds = 0.5;

// systeminfo serve on root, its working copies in a TMPDIR of its own; the
// page's address, or empty when it did not start.
class ServeProcess {
public:
    explicit ServeProcess(const std::string& root) {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/bench-serve-XXXXXX";
        if (mkdtemp(&tmpl[0]) == nullptr) return;
        tmp_ = tmpl;
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> args = {SYSTEMINFO_TOOL, "serve", "--root", root, "--port", "0"};
        std::vector<std::string> vars = {"TMPDIR=" + tmp_};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).compare(0, 7, "TMPDIR=") != 0) vars.push_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& v : vars) envp.push_back(v.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // What it says on stopping (the edits it drops) is not a figure.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string line;
        for (int i = 0; pid_ > 0 && i < 200 && line.find('\n') == std::string::npos; ++i) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (line.compare(0, 17, "http://127.0.0.1:") == 0) url_ = line.substr(0, line.find('\n'));
    }
    ~ServeProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!tmp_.empty()) std::filesystem::remove_all(tmp_);
    }
    const std::string& Url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string tmp_, url_;
};

// After the first render: the page's size, then kEdits edits of point 50 of
// the first picture-mode curve (up one, down one), each timed from the
// change event to the redraw it causes, with the server's part of it (the
// resource timing of its POST).
const char kScript[] = R"JS((async () => {
  const root = document.documentElement;
  const until = Date.now() + 75000;
  const wait = async (cond) => { while (!cond() && Date.now() < until) await new Promise(r => setTimeout(r, 5)); return cond(); };
  const updates = () => Number(root.dataset.updates || 0);
  if (!await wait(() => updates() >= 1)) return { error: 'no first render' };
  const size = { elements: document.getElementsByTagName('*').length, height: root.scrollHeight };
  const edits = [];
  for (let k = 0; k < EDITS; k++) {
    const input = document.querySelector('div[data-plot="picture-mode"] input[data-index="50"]');
    if (!input) return { error: 'no point 50 of the picture-mode curves' };
    input.focus();
    const value = Number(input.value);
    input.value = String(k % 2 ? value - 1 : Math.min(255, value + 1) === value ? value - 1 : value + 1);
    performance.clearResourceTimings();
    const before = updates(), start = performance.now();
    input.dispatchEvent(new Event('change'));
    if (!await wait(() => updates() > before && !window.serveBusy())) return { error: 'no redraw after edit ' + k };
    const total = performance.now() - start;
    const post = performance.getEntriesByType('resource').find(e => e.name.endsWith('/api/set'));
    edits.push({ total, server: post ? post.duration : null });
  }
  return { size, edits };
})())JS";

void ServePageEdit(benchmark::State& state) {
    const std::string chromium = testsupport::FindChromium();
    if (chromium.empty()) {
        state.SkipWithError("no Chromium (scripts/setup.sh --test installs it)");
        return;
    }
    auto board = bench::ExampleBoardCopy();
    ServeProcess serve(board->Root());
    if (serve.Url().empty()) {
        state.SkipWithError("systeminfo serve did not start");
        return;
    }
    std::string script = kScript;
    script.replace(script.find("EDITS"), 5, std::to_string(kEdits));
    testsupport::BoardTree profile;
    const testsupport::LoadedPage page =
        testsupport::LoadPage(chromium, profile.Root(), serve.Url(), script);
    const nlohmann::json& e = page.evaluated;
    if (!page.loaded || !e.is_object() || e.contains("error") || !e.contains("edits") ||
        e["edits"].size() != static_cast<size_t>(kEdits)) {
        state.SkipWithError(("the page did not answer: " + page.failure + " " + e.dump()).c_str());
        return;
    }
    std::vector<double> totals, servers;
    size_t k = 0;
    for (auto _ : state) {
        const nlohmann::json& edit = e["edits"][k++ % kEdits];
        totals.push_back(edit["total"].get<double>() / 1000);
        if (edit["server"].is_number()) servers.push_back(edit["server"].get<double>() / 1000);
        state.SetIterationTime(totals.back());
    }
    std::sort(totals.begin(), totals.end());
    std::sort(servers.begin(), servers.end());
    state.counters["ratio"] = totals[totals.size() / 2] / kGoalSeconds;
    if (!servers.empty()) state.counters["server_ms"] = servers[servers.size() / 2] * 1000;
    state.counters["elements"] = e["size"]["elements"].get<double>();
    state.counters["height_px"] = e["size"]["height"].get<double>();
}

const bool kRows = bench::AddRows({
    {40, "serve: an edit, POST /api/set and the page's redraw / 0.5 s",
     "serve/page_edit/iterations:8/manual_time", nullptr, 1, bench::Measure::kRealTime},
});

}  // namespace

BENCHMARK(ServePageEdit)
    ->Name("serve/page_edit")
    ->Iterations(kEdits)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
