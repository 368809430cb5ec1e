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

#include <algorithm>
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
#include "serve/GuardedServer.h"
#include "serve/Serve.h"
#include "serve/TreeLock.h"
#include "serve/WorkingCopy.h"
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

// Every mention of folder from in the strings of j (paths, the library's
// lines) with to in its place: the working copy's paths read as the board
// paths they stand for ("/config/..."), the tree's as the user named it.
void ReplacePaths(Json& j, const std::string& from, const std::string& to) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        bool changed = false;
        for (size_t at = 0; (at = s.find(from, at)) != std::string::npos;) {
            const size_t after = at + from.size();
            if (after < s.size() && s[after] == '/') {
                s.replace(at, from.size(), to);
                at += to.size();
                changed = true;
            } else {
                at = after;
            }
        }
        if (changed) j = s;
    } else if (j.is_structured()) {
        for (auto& item : j) ReplacePaths(item, from, to);
    }
}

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

// The lint findings that make Save ask first: the configuration stops, or
// the start-up check would restore or replace a file.
Json SaveRisks(const Json& lint) {
    Json risks = Json::array();
    if (!lint.is_array()) return risks;
    for (const Json& f : lint)
        if (f.is_object() && (f.value("kind", "") == "fatal" || f.value("kind", "") == "trailer")) {
            const int line = f.value("line", 0);
            risks.push_back(f.value("file", "") + (line > 0 ? ":" + std::to_string(line) : "") +
                            ": " + f.value("message", ""));
        }
    return risks;
}

class Server {
public:
    // tool: the systeminfo program the configurations run in.
    Server(serve::WorkingCopy* copy, std::string tool, std::string token, std::string nonce)
        : copy_(copy), tool_(std::move(tool)), token_(std::move(token)), nonce_(std::move(nonce)) {}

    // The run, lint and diff documents of the working copy, made at once,
    // with the tree files changed on disk since they were copied.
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
            ReplacePaths(doc, work, "");
            ReplacePaths(doc, copy_->Root(), copy_->Shown());
            out[names[i]] = std::move(doc);
        }
        out["pending"] = PendingJson();
        out["changed_on_disk"] = changed_;
        return out;
    }

    // What changed in the tree since it was copied, each with the keys of
    // the pending edits in it; kept for the documents of this request.
    const Json& NoteDiskChanges() {
        changed_ = Json::array();
        for (const serve::DiskChange& c : copy_->Changes()) {
            Json keys = Json::array();
            for (const serve::Edit& e : copy_->Pending())
                if (e.file == c.file) keys.push_back(e.key);
            changed_.push_back(Json{{"file", c.file}, {"change", c.change}, {"keys", keys}});
        }
        return changed_;
    }

    Json PendingJson() const {
        Json list = Json::array();
        for (const serve::Edit& e : copy_->Pending()) {
            bool changed = false;
            for (const Json& c : changed_) changed = changed || c["file"] == e.file;
            list.push_back(Json{{"file", e.file},
                                {"key", e.key},
                                {"value", e.value},
                                {"changed_on_disk", changed}});
        }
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
        const std::string asked = req["file"], key = req["key"], value = req["value"];
        if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            *answer = Json{{"error", "a value is one line"}};
            return 400;
        }
        if (key.find(':') == std::string::npos) {
            *answer = Json{{"error", "key is written section:key, not '" + key + "'"}};
            return 400;
        }
        std::string why;
        // The tree and the working copy both: the file must be one of the
        // tree's, and is known by its one canonical path under the root.
        const std::string inTree = ConfinedFile(copy_->Root(), asked, &why);
        if (inTree.empty()) {
            *answer = Json{{"error", why}};
            return 400;
        }
        const std::string file = inTree.substr(copy_->Root().size());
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
        const std::string before = has ? ini::GetString(r.dict, key.c_str(), "") : "";
        iniparser_freedict(r.dict);
        if (!has) {
            *answer = Json{{"error", "no key " + key + " in " + file}};
            return 400;
        }
        if (!serve::EditIn(copy_->Work(), file, key, value)) {
            *answer =
                Json{{"error", "the edit was refused: the value would not read back as written"}};
            return 400;
        }
        auto& pending = copy_->Pending();
        bool replaced = false;
        for (serve::Edit& e : pending)
            if (e.file == file && Lower(e.key) == Lower(key)) e.value = value, replaced = true;
        if (!replaced) pending.push_back(serve::Edit{file, key, value, before});
        NoteDiskChanges();
        *answer = Documents(true, true, true);
        return 200;
    }

    // Writes the pending edits into the tree, unless a file they go to
    // changed there since it was copied (409: take it first), or the
    // configuration they make is fatal or would be repaired at start-up
    // (409 unless "force": true).
    int Save(const std::string& body, Json* answer) {
        Json req = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
        if (!req.is_object() || (req.contains("force") && !req["force"].is_boolean())) {
            *answer = Json{{"error", "the body must be {} or {\"force\": true}"}};
            return 400;
        }
        const bool force = req.value("force", false);
        Json conflicts = Json::array();
        for (const Json& c : NoteDiskChanges())
            if (!c["keys"].empty()) conflicts.push_back(c);
        if (!conflicts.empty()) {
            std::string names;
            for (const Json& c : conflicts) {
                names += names.empty() ? "" : "; ";
                names += c["file"].get<std::string>() + " (" + c["change"].get<std::string>() +
                         "; pending: ";
                for (size_t i = 0; i < c["keys"].size(); ++i)
                    names += (i ? ", " : "") + c["keys"][i].get<std::string>();
                names += ")";
            }
            *answer = Documents(false, false, false);
            (*answer)["error"] =
                "not saved: changed on disk since the working copy was made: " + names +
                ". Take the disk's version (POST /api/take) and save again.";
            (*answer)["refused"] = "changed-on-disk";
            (*answer)["conflicts"] = conflicts;
            return 409;
        }
        if (!force && !copy_->Pending().empty()) {
            Json docs = Documents(true, true, false);
            Json risks = SaveRisks(docs["lint"]);
            const bool fatal = docs["run"].is_object() && docs["run"].value("status", "") != "ok";
            if (fatal && risks.empty())
                risks.push_back("the configuration does not run to its end: " +
                                docs["run"].value("fatal", Json()).dump());
            if (!risks.empty()) {
                *answer = std::move(docs);
                (*answer)["error"] =
                    "not saved: " + risks[0].get<std::string>() +
                    (risks.size() > 1 ? " (and " + std::to_string(risks.size() - 1) + " more)"
                                      : std::string()) +
                    ". Save with {\"force\": true} to write it all the same.";
                (*answer)["refused"] = fatal ? "fatal" : "repair";
                (*answer)["reasons"] = risks;
                return 409;
            }
        }
        // Each edit is written only over the text it was made on: a change to
        // its key since the check above is kept, and the edit stays pending.
        Json saved = Json::array();
        std::vector<serve::Edit> left;
        for (const serve::Edit& e : copy_->Pending()) {
            const bool ok = serve::EditIn(copy_->Root(), e.file, e.key, e.value, e.base);
            saved.push_back(
                Json{{"file", e.file}, {"key", e.key}, {"value", e.value}, {"written", ok}});
            if (!ok && e.base && serve::ValueIn(copy_->Root(), e.file, e.key) != e.base)
                saved.back()["changed_on_disk"] = true;
            if (!ok) left.push_back(e);
        }
        copy_->Pending() = left;
        ChildResult check;
        std::string error;
        Json checkDoc;
        if (RunTool({"check", "--root", copy_->Root()}, &check, &error, tool_)) {
            checkDoc =
                Json{{"status", check.status}, {"output", check.out}, {"library", check.err}};
            ReplacePaths(checkDoc, copy_->Root(), copy_->Shown());
        } else {
            checkDoc = Json{{"error", error}};
        }
        // The check may have repaired backups: the working copy starts again
        // from the tree once nothing is left pending.
        if (left.empty() && !copy_->Recopy(&error)) {
            *answer = Json{{"error", error}, {"saved", saved}, {"check", checkDoc}};
            return 500;
        }
        NoteDiskChanges();
        *answer = Documents(true, true, true);
        (*answer)["saved"] = saved;
        (*answer)["check"] = checkDoc;
        return left.empty() ? 200 : 409;
    }

    // The tree's version of one file ({"file": ...}) or of every file that
    // changed on disk ({}) into the working copy; the pending edits whose key
    // the tree left alone are reapplied, the others listed as conflicts and
    // dropped.
    int Take(const std::string& body, Json* answer) {
        Json req = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
        if (!req.is_object() || (req.contains("file") && !req["file"].is_string())) {
            *answer = Json{{"error", "the body must be {} or {\"file\": \"/config/...\"}"}};
            return 400;
        }
        std::vector<std::string> files;
        for (const Json& c : NoteDiskChanges())
            if (!req.contains("file") || c["file"] == req["file"]) files.push_back(c["file"]);
        if (req.contains("file") && files.empty()) {
            *answer = Json{{"error", req["file"].get<std::string>() +
                                         " has not changed on disk since it was copied"}};
            return 400;
        }
        serve::TakeResult result;
        std::string error;
        for (const std::string& file : files)
            if (!copy_->Take(file, &result, &error)) {
                *answer = Json{{"error", error}};
                return 500;
            }
        NoteDiskChanges();
        *answer = Documents(true, true, true);
        (*answer)["taken"] = files;
        Json reapplied = Json::array(), conflicts = Json::array();
        for (const serve::Edit& e : result.reapplied)
            reapplied.push_back(Json{{"file", e.file}, {"key", e.key}, {"value", e.value}});
        for (const auto& c : result.conflicts)
            conflicts.push_back(Json{{"file", c.edit.file},
                                     {"key", c.edit.key},
                                     {"yours", c.edit.value},
                                     {"was", c.edit.base ? Json(*c.edit.base) : Json()},
                                     {"disk", c.disk ? Json(*c.disk) : Json()}});
        (*answer)["reapplied"] = reapplied;
        (*answer)["conflicts"] = conflicts;
        return 200;
    }

    // One pending edit ({"file": ..., "key": ...}) undone: the key takes
    // again, in the working copy, the text it had before the edit.
    int Undo(const std::string& body, Json* answer) {
        Json req = Json::parse(body, nullptr, false);
        if (!req.is_object() || !req.contains("file") || !req["file"].is_string() ||
            !req.contains("key") || !req["key"].is_string()) {
            *answer = Json{{"error", "the body must be {\"file\": ..., \"key\": ...}"}};
            return 400;
        }
        std::string why;
        const std::string inTree = ConfinedFile(copy_->Root(), req["file"], &why);
        const std::string file =
            inTree.empty() ? std::string() : inTree.substr(copy_->Root().size());
        const std::string key = req["key"];
        auto& pending = copy_->Pending();
        auto it = std::find_if(pending.begin(), pending.end(), [&](const serve::Edit& e) {
            return e.file == file && Lower(e.key) == Lower(key);
        });
        if (it == pending.end()) {
            *answer = Json{
                {"error", "no pending edit of " + key + " in " + req["file"].get<std::string>()}};
            return 400;
        }
        if (!it->base || !serve::EditIn(copy_->Work(), file, it->key, *it->base)) {
            *answer = Json{{"error", "cannot put back " + key + " as it was in " + file}};
            return 500;
        }
        pending.erase(it);
        NoteDiskChanges();
        *answer = Documents(true, true, true);
        return 200;
    }

    int Revert(Json* answer) {
        std::string error;
        if (!copy_->Recopy(&error)) {
            *answer = Json{{"error", error}};
            return 500;
        }
        NoteDiskChanges();
        *answer = Documents(true, true, true);
        return 200;
    }

    std::string CookieName(int port) const { return "systeminfo_serve_" + std::to_string(port); }

    // Token, Host and, for a POST, its type and Origin; anything else is
    // refused before any handler runs. The token comes as X-Token or the
    // page's cookie, or, for a GET only, in the URL (the page's first load,
    // scripts).
    std::string Refusal(const httplib::Request& req, int port) const {
        const std::string hostPort = ":" + std::to_string(port);
        const std::string host = req.get_header_value("Host");
        if (host != "127.0.0.1" + hostPort && host != "localhost" + hostPort) return "forbidden";
        const bool post = req.method != "GET" && req.method != "HEAD";
        const std::string cookie = CookieValue(req.get_header_value("Cookie"), CookieName(port));
        const bool byCookie = SameSecret(cookie, token_);
        const bool byHeader = SameSecret(req.get_header_value("X-Token"), token_);
        const bool byUrl =
            !post && req.has_param("token") && SameSecret(req.get_param_value("token"), token_);
        if (!byCookie && !byHeader && !byUrl) return "forbidden";
        if (!post) return std::string();
        const std::string type = Lower(req.get_header_value("Content-Type"));
        if (type != "application/json" && type.compare(0, 17, "application/json;") != 0)
            return "a POST must be application/json";
        // A browser always says where a POST comes from; a script with the
        // token in a header needs not.
        if (req.has_header("Origin") || !byHeader) {
            const std::string origin = req.get_header_value("Origin");
            if (origin != "http://127.0.0.1" + hostPort && origin != "http://localhost" + hostPort)
                return "forbidden";
        }
        return std::string();
    }

    // name's value in a Cookie header; empty when absent.
    static std::string CookieValue(const std::string& header, const std::string& name) {
        size_t at = 0;
        while (at < header.size()) {
            const size_t end = std::min(header.find(';', at), header.size());
            std::string pair = header.substr(at, end - at);
            const size_t b = pair.find_first_not_of(' ');
            pair = b == std::string::npos ? std::string() : pair.substr(b);
            if (pair.compare(0, name.size() + 1, name + "=") == 0)
                return pair.substr(name.size() + 1);
            at = end + 1;
        }
        return std::string();
    }

    void Install(httplib::Server& http, const int* port) {
        http.set_default_headers({{"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"Cross-Origin-Resource-Policy", "same-origin"}});
        http.set_pre_routing_handler(
            [this, port](const httplib::Request& req, httplib::Response& res) {
                const std::string refusal = Refusal(req, *port);
                if (refusal.empty()) return httplib::Server::HandlerResponse::Unhandled;
                res.status = refusal == "forbidden" ? 403 : 415;
                res.set_content(Json{{"error", refusal}}.dump() + "\n", "application/json");
                return httplib::Server::HandlerResponse::Handled;
            });
        http.Get("/", [this, port](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Security-Policy",
                           "default-src 'none'; script-src 'nonce-" + nonce_ +
                               "'; style-src 'nonce-" + nonce_ +
                               "'; connect-src 'self'; img-src data:; base-uri 'none'; "
                               "form-action 'none'; frame-ancestors 'none'");
            // The page's later requests carry the token as this cookie, which
            // its script cannot read and no other site's page sends.
            res.set_header("Set-Cookie", CookieName(*port) + "=" + token_ +
                                             "; Path=/; HttpOnly; SameSite=Strict");
            res.set_content(serve::RenderServePage(nonce_), "text/html; charset=utf-8");
        });
        // Sent as it is: on the loopback, compressing a run's 0.9 MB (brotli
        // at its slowest, when a browser offers it) took longer than the run.
        // httplib compresses a bare "application/json" only.
        auto json = [](httplib::Response& res, int status, const Json& doc) {
            res.status = status;
            res.set_content(JsonText(doc) + "\n", "application/json; charset=utf-8");
        };
        http.Get("/api/run", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            NoteDiskChanges();
            Json docs = Documents(true, false, false);
            if (docs["run"].is_object()) docs["run"]["changed_on_disk"] = docs["changed_on_disk"];
            json(res, 200, docs["run"]);
        });
        http.Get("/api/lint", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            json(res, 200, Documents(false, true, false)["lint"]);
        });
        http.Get("/api/diff", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            NoteDiskChanges();
            Json docs = Documents(false, false, true);
            if (docs["diff"].is_object()) docs["diff"]["changed_on_disk"] = docs["changed_on_disk"];
            json(res, 200, docs["diff"]);
        });
        http.Get("/api/pending", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            NoteDiskChanges();
            json(res, 200, PendingJson());
        });
        http.Post("/api/set", [this, json](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Set(req.body, &answer);
            json(res, status, answer);
        });
        http.Post("/api/save", [this, json](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Save(req.body, &answer);
            json(res, status, answer);
        });
        http.Post("/api/take", [this, json](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Take(req.body, &answer);
            json(res, status, answer);
        });
        http.Post("/api/undo", [this, json](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Undo(req.body, &answer);
            json(res, status, answer);
        });
        // Whether the server answers at all, never waiting on a run.
        http.Get("/api/alive", [json](const httplib::Request&, httplib::Response& res) {
            json(res, 200, Json{{"alive", true}});
        });
        http.Post("/api/revert", [this, json](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            Json answer;
            const int status = Revert(&answer);
            json(res, status, answer);
        });
    }

private:
    std::mutex mutex_;  // one request at a time changes or runs the working copy
    serve::WorkingCopy* copy_;
    std::string tool_;
    std::string token_, nonce_;
    Json changed_ = Json::array();  // the last NoteDiskChanges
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

    // SIGINT, SIGTERM and SIGHUP (the terminal closed) are taken by one
    // thread, which stops the server; blocked before any thread starts so
    // that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string token, nonce, error;
    if (!RandomHex(32, &token) || !RandomHex(16, &nonce)) {
        std::fprintf(stderr, "systeminfo serve: the system's random source gives nothing\n");
        return kFatalOrUsage;
    }
    serve::TreeLock treeLock;
    long holder = 0;
    if (!treeLock.Take(real, &holder, &error)) {
        std::fprintf(stderr, "systeminfo serve: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    for (const std::string& stale : serve::RemoveStaleCopies(serve::TempDir()))
        std::fprintf(stderr, "systeminfo serve: removed %s, left by a server that is gone\n",
                     stale.c_str());
    session.SendLibraryOutputToStderr();
    serve::WorkingCopy copy(real, root);
    if (!copy.Open(&error)) {
        std::fprintf(stderr, "systeminfo serve: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    Server server(&copy, tool, token, nonce);
    serve::ClientLimits limits;
    limits.requestBytes = kMaxBody + 64 * 1024;
    serve::GuardedServer http(limits);
    http.set_payload_max_length(kMaxBody);
    http.set_keep_alive_max_count(20);
    int bound = port;
    server.Install(http, &bound);
    if (port == 0) {
        bound = http.bind_to_any_port("127.0.0.1");
    } else if (!http.bind_to_port("127.0.0.1", port)) {
        bound = -1;
    }
    http.WidenAcceptQueue();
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
    for (const serve::Edit& e : copy.Pending())
        std::fprintf(stderr, "systeminfo serve: not saved: %s %s = %s\n", e.file.c_str(),
                     e.key.c_str(), e.value.c_str());
    copy.Remove();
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
    "and runs the start-up check on it; it refuses when a file it would write\n"
    "changed on disk since it was copied (take the disk's version first), and,\n"
    "unless forced, when the configuration is fatal or the check would repair a\n"
    "file. Revert drops the edits. One server per tree (a lock in its top\n"
    "folder). JSON API: GET /api/run, /api/lint, /api/diff, /api/pending; POST\n"
    "(application/json) /api/set with {\"file\": \"/config/...\", \"key\":\n"
    "\"section:key\", \"value\": \"...\"}, /api/save [{\"force\": true}],\n"
    "/api/take [{\"file\": ...}], /api/undo {\"file\": ..., \"key\": ...},\n"
    "/api/revert; GET /api/alive. Token as header X-Token (or ?token= for a\n"
    "GET). Ctrl-C, SIGTERM or SIGHUP ends it and removes the working copy.\n"};

}  // namespace tool
