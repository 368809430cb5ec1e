// systeminfo serve: a page on 127.0.0.1 that edits a working copy of a board
// tree and shows, after each edit, what the SDK would receive from it.
//
// The server is systeminfo-serve, a program of its own (started by the
// tool's serve command), so that the tool links no HTTP or TLS library.
// Every configuration runs in a child, the systeminfo that started it, so
// that a fatal configuration error in the working copy ends the child and
// never the server. The tree itself is written only by Save, through IniSetStr.
#include <httplib.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "IniAccess.h"
#include "IniReader.h"
#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "serve/Serve.h"
#include "session/ChildRun.h"
#include "session/Session.h"

namespace fs = std::filesystem;

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxBody = 1 << 20;  // a whole gamma channel is a few KiB

// 32 bytes of the system's random source, in hexadecimal.
bool RandomHex(size_t bytes, std::string* out) {
    std::vector<unsigned char> buf(bytes);
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    out->clear();
    for (unsigned char b : buf) {
        out->push_back(kHex[b >> 4]);
        out->push_back(kHex[b & 15]);
    }
    return true;
}

// Time independent of where the texts differ (the length is no secret).
bool SameSecret(const std::string& given, const std::string& secret) {
    if (given.size() != secret.size() || secret.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < secret.size(); ++i) diff |= given[i] ^ secret[i];
    return diff == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Strings starting with from/ get to/ instead.
void MapPrefix(Json& j, const std::string& from, const std::string& to) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() >= from.size() && s.compare(0, from.size(), from) == 0 &&
            (s.size() == from.size() || s[from.size()] == '/'))
            j = to + s.substr(from.size());
    } else if (j.is_structured()) {
        for (auto& item : j) MapPrefix(item, from, to);
    }
}

struct Edit {
    std::string file, key, value;
};

class WorkingCopy {
public:
    WorkingCopy(std::string root, std::string shown)
        : root_(std::move(root)), shown_(std::move(shown)) {}
    ~WorkingCopy() { RemoveWork(); }

    bool MakeWork(std::string* error) {
        RemoveWork();
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                           "/systeminfo-serve-XXXXXX";
        if (mkdtemp(&tmpl[0]) == nullptr) {  // mode 0700
            *error = "cannot make a working folder: " + std::string(std::strerror(errno));
            return false;
        }
        work_ = RealPath(tmpl);
        std::error_code ec;
        // Links are copied as links, so that the fence treats them as in the tree.
        fs::copy(root_, work_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) {
            *error = "cannot copy " + shown_ + " to " + work_ + ": " + ec.message();
            return false;
        }
        return true;
    }

    void RemoveWork() {
        if (work_.empty()) return;
        std::error_code ec;
        fs::remove_all(work_, ec);
        work_.clear();
    }

    const std::string& Work() const { return work_; }
    const std::string& Root() const { return root_; }
    const std::string& Shown() const { return shown_; }
    std::vector<Edit>& Pending() { return pending_; }

private:
    std::string root_;   // real path of the tree
    std::string shown_;  // as the user named it
    std::string work_;   // real path of the working copy
    std::vector<Edit> pending_;
};

// A board path from a request, as the real path of a regular file in the
// tree at root; empty with *why set otherwise.
std::string ConfinedFile(const std::string& root, const std::string& boardPath, std::string* why) {
    if (boardPath.empty() || boardPath[0] != '/' || boardPath.find('\0') != std::string::npos) {
        *why = "file must be a board path starting with '/'";
        return std::string();
    }
    for (const auto& part : fs::path(boardPath))
        if (part == "..") {
            *why = "file must not contain '..'";
            return std::string();
        }
    const std::string real = RealPath(root + boardPath);
    if (real.empty()) {
        *why = "no file " + boardPath + " in the tree";
        return std::string();
    }
    if (real.compare(0, root.size() + 1, root + "/") != 0) {
        *why = boardPath + " leads outside the tree";
        return std::string();
    }
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = boardPath + " is not a regular file";
        return std::string();
    }
    return real;
}

struct Child {
    explicit Child(const std::string& tool) : process(tool) {}
    ToolChild process;
    bool started = false;
    std::string error;
};

Json Parsed(const ChildResult& r, const char* what) {
    Json doc = Json::parse(r.out, nullptr, false);
    if (doc.is_discarded())
        return Json{{"error", std::string(what) + " printed no document (status " +
                                  std::to_string(r.status) + ")"},
                    {"stderr", r.err}};
    return doc;
}

class Server {
public:
    // tool: the systeminfo program the configurations run in.
    Server(Session& session, WorkingCopy* copy, std::string tool, std::string token,
           std::string nonce)
        : session_(session),
          copy_(copy),
          tool_(std::move(tool)),
          token_(std::move(token)),
          nonce_(std::move(nonce)) {}

    // The run, lint and diff documents of the working copy, made at once.
    Json Documents(bool run, bool lint, bool diff) {
        const std::string& work = copy_->Work();
        Child children[3] = {Child(tool_), Child(tool_), Child(tool_)};
        const std::vector<std::string> args[3] = {{"run", "--explain", "--json", "--root", work},
                                                  {"lint", "--json", "--root", work},
                                                  {"diff", "--json", copy_->Root(), work}};
        const bool wanted[3] = {run, lint, diff};
        for (int i = 0; i < 3; ++i)
            if (wanted[i])
                children[i].started = children[i].process.Start(args[i], &children[i].error);
        Json out = Json::object();
        const char* names[3] = {"run", "lint", "diff"};
        for (int i = 0; i < 3; ++i) {
            if (!wanted[i]) continue;
            if (!children[i].started) {
                out[names[i]] = Json{{"error", children[i].error}};
                continue;
            }
            ChildResult r = children[i].process.Wait();
            Json doc = Parsed(r, names[i]);
            if (i == 0 && doc.is_object()) doc["library"] = r.err;
            if (i == 2 && doc.is_object() && doc.contains("b")) doc["b"]["root"] = "working copy";
            MapPrefix(doc, work, copy_->Shown());
            out[names[i]] = std::move(doc);
        }
        out["pending"] = PendingJson();
        return out;
    }

    Json PendingJson() {
        Json list = Json::array();
        for (const Edit& e : copy_->Pending())
            list.push_back(Json{{"file", e.file}, {"key", e.key}, {"value", e.value}});
        return list;
    }

    // The request's edit applied to the working copy; 400 with the reason
    // when it cannot be.
    int Set(const std::string& body, Json* answer) {
        Json req = Json::parse(body, nullptr, false);
        auto str = [&](const char* name) {
            return req.is_object() && req.contains(name) && req[name].is_string();
        };
        if (!str("file") || !str("key") || !str("value")) {
            *answer = Json{
                {"error",
                 "the body must be {\"file\": ..., \"key\": ..., \"value\": ...}, all strings"}};
            return 400;
        }
        const std::string file = req["file"], key = req["key"], value = req["value"];
        if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            *answer = Json{{"error", "a value is one line"}};
            return 400;
        }
        if (key.find(':') == std::string::npos) {
            *answer = Json{{"error", "key is written section:key, not '" + key + "'"}};
            return 400;
        }
        std::string why;
        // The tree and the working copy both: the file must be one of the tree's.
        if (ConfinedFile(copy_->Root(), file, &why).empty()) {
            *answer = Json{{"error", why}};
            return 400;
        }
        const std::string real = ConfinedFile(copy_->Work(), file, &why);
        if (real.empty()) {
            *answer = Json{{"error", why}};
            return 400;
        }
        ini::Reading r = ini::ReadFile(real, false, &why);
        if (r.dict == nullptr) {
            if (!r.problems.empty())
                why = r.problems[0].what + " at line " + std::to_string(r.problems[0].line);
            *answer = Json{{"error", file + " does not load: " + why}};
            return 400;
        }
        const bool has = ini::Has(r.dict, key.c_str());
        iniparser_freedict(r.dict);
        if (!has) {
            *answer = Json{{"error", "no key " + key + " in " + file}};
            return 400;
        }
        if (!SetIn(copy_->Work(), file, key, value)) {
            *answer =
                Json{{"error", "the edit was refused: the value would not read back as written"}};
            return 400;
        }
        auto& pending = copy_->Pending();
        bool replaced = false;
        for (Edit& e : pending)
            if (e.file == file && Lower(e.key) == Lower(key)) e.value = value, replaced = true;
        if (!replaced) pending.push_back(Edit{file, key, value});
        *answer = Documents(true, true, true);
        return 200;
    }

    int Save(Json* answer) {
        Json saved = Json::array();
        std::vector<Edit> left;
        for (const Edit& e : copy_->Pending()) {
            const bool ok = SetIn(copy_->Root(), e.file, e.key, e.value);
            saved.push_back(
                Json{{"file", e.file}, {"key", e.key}, {"value", e.value}, {"written", ok}});
            if (!ok) left.push_back(e);
        }
        copy_->Pending() = left;
        ChildResult check;
        std::string error;
        Json checkDoc;
        if (RunTool({"check", "--root", copy_->Root()}, &check, &error, tool_)) {
            checkDoc =
                Json{{"status", check.status}, {"output", check.out}, {"library", check.err}};
            MapPrefix(checkDoc, copy_->Root(), copy_->Shown());
        } else {
            checkDoc = Json{{"error", error}};
        }
        // The check may have repaired backups: the working copy starts again
        // from the tree once nothing is left pending.
        if (left.empty() && !copy_->MakeWork(&error)) {
            *answer = Json{{"error", error}, {"saved", saved}, {"check", checkDoc}};
            return 500;
        }
        *answer = Documents(true, true, true);
        (*answer)["saved"] = saved;
        (*answer)["check"] = checkDoc;
        return left.empty() ? 200 : 409;
    }

    int Revert(Json* answer) {
        std::string error;
        copy_->Pending().clear();
        if (!copy_->MakeWork(&error)) {
            *answer = Json{{"error", error}};
            return 500;
        }
        *answer = Documents(true, true, true);
        return 200;
    }

    // Token, Host and (for a POST) Origin; anything else is refused before
    // any handler runs.
    bool Allowed(const httplib::Request& req, int port) const {
        std::string token = req.has_param("token") ? req.get_param_value("token") : "";
        if (token.empty()) token = req.get_header_value("X-Token");
        if (!SameSecret(token, token_)) return false;
        const std::string hostPort = ":" + std::to_string(port);
        const std::string host = req.get_header_value("Host");
        if (host != "127.0.0.1" + hostPort && host != "localhost" + hostPort) return false;
        if (req.method != "GET" && req.has_header("Origin")) {
            const std::string origin = req.get_header_value("Origin");
            if (origin != "http://127.0.0.1" + hostPort && origin != "http://localhost" + hostPort)
                return false;
        }
        return true;
    }

    void Install(httplib::Server& http, const int* port) {
        http.set_pre_routing_handler(
            [this, port](const httplib::Request& req, httplib::Response& res) {
                res.set_header("Cache-Control", "no-store");
                res.set_header("X-Content-Type-Options", "nosniff");
                res.set_header("Referrer-Policy", "no-referrer");
                if (Allowed(req, *port)) return httplib::Server::HandlerResponse::Unhandled;
                res.status = 403;
                res.set_content("{\"error\": \"forbidden\"}\n", "application/json");
                return httplib::Server::HandlerResponse::Handled;
            });
        http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Security-Policy",
                           "default-src 'none'; script-src 'nonce-" + nonce_ +
                               "'; style-src 'nonce-" + nonce_ +
                               "'; connect-src 'self'; img-src data:; base-uri 'none'; "
                               "form-action 'none'; frame-ancestors 'none'");
            res.set_content(serve::RenderServePage(token_, nonce_), "text/html; charset=utf-8");
        });
        auto json = [](httplib::Response& res, int status, const Json& doc) {
            res.status = status;
            res.set_content(JsonText(doc) + "\n", "application/json");
        };
        http.Get("/api/run", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            json(res, 200, Documents(true, false, false)["run"]);
        });
        http.Get("/api/lint", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            json(res, 200, Documents(false, true, false)["lint"]);
        });
        http.Get("/api/diff", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            json(res, 200, Documents(false, false, true)["diff"]);
        });
        http.Get("/api/pending", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            json(res, 200, PendingJson());
        });
        http.Post("/api/set", [this, json](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Set(req.body, &answer);
            json(res, status, answer);
        });
        http.Post("/api/save", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Save(&answer);
            json(res, status, answer);
        });
        http.Post("/api/revert", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Revert(&answer);
            json(res, status, answer);
        });
    }

private:
    // The library's edit of a board path under root: text kept, trailer
    // refreshed, under the writer's lock.
    bool SetIn(const std::string& root, const std::string& file, const std::string& key,
               const std::string& value) {
        session_.SetBoardRoot(root);
        std::string p = file, k = key, v = value;
        return SystemInfo::GetInstance()->IniSetStr(&p[0], &k[0], &v[0]) == 1;
    }

    std::mutex mutex_;  // one request at a time changes or runs the working copy
    Session& session_;
    WorkingCopy* copy_;
    std::string tool_;
    std::string token_, nonce_;
};

int ServeMain(Session& session, std::vector<std::string>& args) {
    std::string root;
    int port = 0;
    CommandLine line(kServeCommand, session);
    line.AddRoot(&root);
    line.App()
        .add_option("-p,--port", port, "the port on 127.0.0.1 (default: any free one)")
        ->type_name("N")
        ->check(CLI::Range(0, 65535));
    if (int status = line.Parse(args); status >= 0) return status;
    if (root.empty()) return UsageError(kServeCommand, "needs --root DIR, the tree to edit");
    // The configurations run in the systeminfo that started this program.
    const char* toolVar = std::getenv(serve::kToolVariable);
    const std::string tool = toolVar != nullptr ? toolVar : "";
    if (tool.empty()) {
        std::fprintf(stderr,
                     "systeminfo serve: %s is not set: start the server as 'systeminfo serve'\n",
                     serve::kToolVariable);
        return kFatalOrUsage;
    }
    const std::string real = RealPath(root);
    if (real.empty() || real == "/")
        return UsageError(kServeCommand, "--root must name a board tree other than /");

    // SIGINT and SIGTERM are taken by one thread, which stops the server;
    // blocked before any thread starts so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string token, nonce, error;
    if (!RandomHex(32, &token) || !RandomHex(16, &nonce)) {
        std::fprintf(stderr, "systeminfo serve: the system's random source gives nothing\n");
        return kFatalOrUsage;
    }
    session.SendLibraryOutputToStderr();
    WorkingCopy copy(real, root);
    if (!copy.MakeWork(&error)) {
        std::fprintf(stderr, "systeminfo serve: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    Server server(session, &copy, tool, token, nonce);
    httplib::Server http;
    http.set_payload_max_length(kMaxBody);
    http.set_keep_alive_max_count(20);
    http.set_keep_alive_timeout(2);
    http.new_task_queue = [] { return new httplib::ThreadPool(4); };
    int bound = port;
    server.Install(http, &bound);
    if (port == 0) {
        bound = http.bind_to_any_port("127.0.0.1");
    } else if (!http.bind_to_port("127.0.0.1", port)) {
        bound = -1;
    }
    if (bound <= 0) {
        std::fprintf(stderr, "systeminfo serve: cannot listen on 127.0.0.1:%d\n", port);
        return kFatalOrUsage;
    }
    std::fprintf(session.Out(), "http://127.0.0.1:%d/?token=%s\n", bound, token.c_str());
    std::fflush(session.Out());

    std::thread stopper([&http, stopSignals] {
        int signo = 0;
        sigwait(&stopSignals, &signo);
        http.stop();
    });
    http.listen_after_bind();
    // listen ends only by stop(), from the signal thread.
    stopper.join();
    copy.RemoveWork();
    std::fprintf(stderr, "systeminfo serve: stopped; the working copy is removed\n");
    return kOk;
}

}  // namespace

const Command kServeCommand = {
    "serve", serve::kUsage, serve::kSummary, ServeMain,
    "Copies the tree to a private working folder and serves one page on\n"
    "127.0.0.1 (port N, default any free one); prints its URL, which holds a\n"
    "random token: every request without it is refused. The page plots the\n"
    "curves and lists the records the SDK receives, with each member's source;\n"
    "an edit (a dragged point, a typed value) goes to the working copy, and the\n"
    "configuration, lint and the difference from the saved tree are run again.\n"
    "Save writes the pending edits into the tree (text kept, trailer refreshed)\n"
    "and runs the start-up check on it; Revert drops them. JSON API: GET\n"
    "/api/run, /api/lint, /api/diff, /api/pending; POST /api/set with\n"
    "{\"file\": \"/config/...\", \"key\": \"section:key\", \"value\": \"...\"},\n"
    "/api/save, /api/revert. Token as ?token= or header X-Token. Ctrl-C ends it\n"
    "and removes the working copy.\n"};

}  // namespace tool
