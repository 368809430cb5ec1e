#include "session/Session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

#include "IniAccess.h"
#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "cli/Output.h"
#include "sdkstub/Recorder.h"
#include "session/LookupWatch.h"

namespace fs = std::filesystem;

namespace tool {
namespace {

std::FILE* g_out = stdout;
std::FILE* g_err = stderr;
bool g_fatalJson = false;
std::string g_userRoot;         // real path of the tree the user named
std::string g_overlay;          // temporary root standing in for it, or empty
char g_lastLibraryByte = '\0';  // last byte of the library's lines since the last end
bool g_quiet = false;
std::string g_quietLine;
PlaceRule g_placeRule;  // -q: the library's line so far, kept only when it is the fatal one

int g_stderrFd = STDERR_FILENO;  // the user's stderr (-q points fd 2 elsewhere)

ssize_t WriteAll(const char* buf, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t w = write(g_stderrFd, buf + done, size - done);
        if (w < 0 && errno != EINTR) return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (w > 0) done += static_cast<size_t>(w);
    }
    if (size > 0) g_lastLibraryByte = buf[size - 1];
    return static_cast<ssize_t>(size);
}

// The one line naming what the failing step was reading.
std::optional<FailingPlace> ReportFailingPlace() {
    ini::SetWatcher(nullptr);
    std::optional<FailingPlace> place = Watched().LastPlace();
    if (g_placeRule) place = g_placeRule(place);
    if (place) std::fputs(PlaceText(*place).c_str(), Err());
    std::fflush(Err());
    return place;
}

void OnFatalWithCallLog(const char* signature, int line) {
    std::fflush(stdout);
    EndLibraryOutput();
    const std::optional<FailingPlace> place = ReportFailingPlace();
    sdkstub::Json calls = sdkstub::CallsToJson();
    MapOverlayPaths(calls);
    if (g_fatalJson)
        std::fprintf(
            Out(), "%s\n",
            RunDocument(calls, signature, line, place ? &*place : nullptr).dump(2).c_str());
    else
        PrintCallsText(Out(), calls);
    std::fflush(Out());
    RemoveOverlay();
    // The library is mid-operation: no destructors, no atexit handlers.
    std::_Exit(kFatalOrUsage);
}

void OnFatalWithStatus(const char*, int) {
    std::fflush(stdout);
    EndLibraryOutput();
    ReportFailingPlace();
    std::fflush(Out());
    RemoveOverlay();
    std::_Exit(kFatalOrUsage);
}

// The write function of the library's line stream.
ssize_t WriteToStderr(void*, const char* buf, size_t size) {
    if (!g_quiet) return WriteAll(buf, size);
    for (size_t i = 0; i < size; ++i) {
        g_quietLine += buf[i];
        if (buf[i] != '\n') continue;
        if (g_quietLine.compare(0, 12, "ASSERT FAIL:") == 0)
            WriteAll(g_quietLine.data(), g_quietLine.size());
        g_quietLine.clear();
    }
    return static_cast<ssize_t>(size);
}

std::string RealPath(const std::string& dir) {
    char resolved[PATH_MAX];
    return realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
}

// A temporary root whose entries link to the user's tree, except that
// proc/cmdline is a file of its own holding the given command line. Nothing
// is written into the user's tree.
bool BuildOverlay(const std::string& userRoot, const std::string& cmdline, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-root-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        *error = "cannot create a temporary root for --cmdline: " + std::string(strerror(errno));
        return false;
    }
    g_overlay = buf.data();
    std::error_code ec;
    const fs::path user(userRoot), overlay(g_overlay);
    auto linkEntries = [&](const fs::path& from, const fs::path& to, const char* except) {
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path name = it->path().filename();
            if (name == except) continue;
            fs::create_symlink(it->path(), to / name, ec);
            if (ec) return;
        }
    };
    linkEntries(user, overlay, "proc");
    if (!ec) fs::create_directory(overlay / "proc", ec);
    if (!ec && fs::is_directory(user / "proc"))
        linkEntries(user / "proc", overlay / "proc", "cmdline");
    if (!ec) {
        std::ofstream out(overlay / "proc" / "cmdline", std::ios::binary | std::ios::trunc);
        out << cmdline << '\n';
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        *error = "cannot build the temporary root for --cmdline: " + ec.message();
        RemoveOverlay();
        return false;
    }
    return true;
}

void SetProjectIdInFlash(unsigned primary, unsigned backup) {
    // The identifier sits where this tree's sys.ini says the factory wrote
    // it; a sys.ini that does not load ends the run in the library anyway.
    dictionary* sys = ini::Load("/config/sys.ini");
    if (sys == nullptr) return;
    const unsigned addr =
        ini::GetUnsigned(sys, "select_model_via_project_id:project_id_spi_addr", 0);
    const unsigned backupAddr =
        ini::GetUnsigned(sys, "select_model_via_project_id:project_id_backup_spi_addr", 0);
    iniparser_freedict(sys);
    auto bytes = [](unsigned id) {
        return std::vector<uint8_t>{static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    };
    // Backup first: when both addresses are one, that cell holds the primary.
    sdkstub::Config().flash[backupAddr] = bytes(backup);
    sdkstub::Config().flash[addr] = bytes(primary);
}

}  // namespace

int UsageError(const Command& cmd, const std::string& reason) {
    std::fprintf(stderr, "systeminfo %s: %s\nusage: systeminfo %s\n", cmd.name, reason.c_str(),
                 cmd.usage);
    return kFatalOrUsage;
}

bool ParseNumber(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

const std::map<std::string, int>& DtvMasksByName() {
    static const std::map<std::string, int> kMasks = {
        {"DVBT", 0x01}, {"DVBC", 0x02},  {"DVBS", 0x04},  {"ATSC", 0x08},
        {"ISDB", 0x10}, {"DVBT2", 0x20}, {"DVBS2", 0x40}, {"DTMB", 0x80},
    };
    return kMasks;
}

bool PrepareBoard(const std::string& root, const BoardAnswers& answers, std::string* error) {
    g_userRoot = RealPath(root.empty() ? "/" : root);
    if (answers.cmdline) {
        if (!fs::is_directory(g_userRoot)) {
            *error = "board root '" + root + "' is not a directory";
            return false;
        }
        if (!BuildOverlay(g_userRoot, *answers.cmdline, error)) return false;
        setenv("SYSTEMINFO_ROOT", g_overlay.c_str(), 1);
        // The overlay's entries are links into the user's root.
        setenv("SYSTEMINFO_ROOT_FENCE", g_userRoot.c_str(), 1);
    } else if (!root.empty()) {
        setenv("SYSTEMINFO_ROOT", g_userRoot.c_str(), 1);
    }
    sdkstub::Settings& sdk = sdkstub::Config();
    if (answers.dtvMasks) sdk.supportedDtvMasks = *answers.dtvMasks;
    for (const auto& [idx, mask] : answers.routeModes) sdk.routeModes[idx] = mask;
    if (answers.projectId)
        SetProjectIdInFlash(*answers.projectId,
                            answers.backupProjectId.value_or(*answers.projectId));
    else if (answers.backupProjectId)
        SetProjectIdInFlash(0xFFFF, *answers.backupProjectId);
    return true;
}

void SetBoardRoot(const std::string& dir) {
    g_userRoot = RealPath(dir);
    setenv("SYSTEMINFO_ROOT", g_userRoot.c_str(), 1);
}

std::string LibraryRoot() {
    const char* root = std::getenv("SYSTEMINFO_ROOT");
    return root != nullptr && root[0] != '\0' ? std::string(root) : std::string("/");
}

std::string UserRoot() { return g_userRoot.empty() ? LibraryRoot() : g_userRoot; }

void MapOverlayPaths(nlohmann::ordered_json& json) {
    if (g_overlay.empty()) return;
    if (json.is_string()) {
        const std::string& s = json.get_ref<const std::string&>();
        if (s.compare(0, g_overlay.size(), g_overlay) == 0 &&
            (s.size() == g_overlay.size() || s[g_overlay.size()] == '/')) {
            std::string user = g_userRoot == "/" ? std::string() : g_userRoot;
            json = user + s.substr(g_overlay.size());
        }
    } else if (json.is_structured()) {
        for (auto& item : json) MapOverlayPaths(item);
    }
}

void RemoveOverlay() {
    if (g_overlay.empty()) return;
    std::error_code ec;
    fs::remove_all(g_overlay, ec);  // removes the links, never what they point to
    g_overlay.clear();
}

void SendLibraryOutputToStderr() {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved < 0) return;
    g_out = fdopen(saved, "w");
    if (g_out == nullptr) {
        g_out = stdout;
        close(saved);
        return;
    }
    // The commands the library runs write to the descriptor.
    const int quietFd = g_quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    dup2(quietFd >= 0 ? quietFd : STDERR_FILENO, STDOUT_FILENO);
    if (quietFd >= 0) {
        // What the library writes to stderr itself (the reader's "cannot
        // open") goes too; the tool's own messages keep the user's stderr.
        const int userErr = dup(STDERR_FILENO);
        std::FILE* err = userErr >= 0 ? fdopen(userErr, "w") : nullptr;
        if (err != nullptr) {
            std::fflush(stderr);
            setvbuf(err, nullptr, _IONBF, 0);
            g_err = err;
            g_stderrFd = userErr;
            dup2(quietFd, STDERR_FILENO);
        } else if (userErr >= 0) {
            close(userErr);
        }
        close(quietFd);
    }
    // The library's own lines go through a stream that notes the last byte
    // written: the last line may lack its newline, and what follows on the
    // terminal must not run on from it. (No relay thread: threads, like
    // fork, break under qemu-user.)
    cookie_io_functions_t io = {nullptr, WriteToStderr, nullptr, nullptr};
    std::FILE* lines = fopencookie(nullptr, "w", io);
    if (lines == nullptr) return;
    setvbuf(lines, nullptr, _IONBF, 0);  // in order with what the commands write
    stdout = lines;                      // a plain variable in glibc, as its manual allows
}

void SetQuiet(bool quiet) { g_quiet = quiet; }

void EndLibraryOutput() {
    std::fflush(stdout);
    if (g_quietLine.compare(0, 12, "ASSERT FAIL:") == 0) {
        g_quietLine += '\n';
        WriteAll(g_quietLine.data(), g_quietLine.size());
    }
    g_quietLine.clear();
    if (g_lastLibraryByte != '\n' && g_lastLibraryByte != '\0') std::fputc('\n', stderr);
    g_lastLibraryByte = '\0';
}

std::FILE* Out() { return g_out; }
std::FILE* Err() { return g_err; }

void EndFatalWithCallLog(bool json) {
    g_fatalJson = json;
    SystemInfo_SetFatalHandler(OnFatalWithCallLog);
    WatchLookups();
}

void EndFatalWithStatus() {
    SystemInfo_SetFatalHandler(OnFatalWithStatus);
    WatchLookups();
}

void SetPlaceRule(PlaceRule rule) { g_placeRule = std::move(rule); }

SystemInfo* RunStartUp(bool fatalJson, nlohmann::ordered_json* calls) {
    SendLibraryOutputToStderr();
    EndFatalWithCallLog(fatalJson);
    SystemInfo* si = SystemInfo::GetInstance();
    si->PreSetSystemInfo();
    si->SetSystemInfo();
    EndLibraryOutput();
    *calls = sdkstub::CallsToJson();
    MapOverlayPaths(*calls);
    return si;
}

}  // namespace tool
