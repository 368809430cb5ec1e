// The start-up run and the start-up check as lint watches them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "IniAccess.h"
#include "SystemInfo.h"
#include "SystemInfoFatal.h"
#include "integrity/Integrity.h"
#include "lint/Lint.h"
#include "session/Session.h"

namespace fs = std::filesystem;

namespace tool {
namespace lint {
namespace {

// Thrown by the fatal handler: the header allows a throw, and the lint goes
// on with what the run has read so far.
struct FatalStop {
    std::string signature;
    int line;
};

void ThrowFatal(const char* signature, int line) {
    throw FatalStop{signature != nullptr ? signature : "", line};
}

// The library's stdout and stderr (its own lines, iniparser's, those of the
// commands it runs) go to a scratch file while it runs, so the tool's report
// stands alone; the lines are read back for a fatal error's message.
class CapturedStdout {
public:
    CapturedStdout() {
        std::fflush(stdout);
        std::fflush(stderr);
        scratch_ = std::tmpfile();
        saved_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        if (scratch_ != nullptr && saved_ >= 0 && savedErr_ >= 0) {
            dup2(fileno(scratch_), STDOUT_FILENO);
            dup2(fileno(scratch_), STDERR_FILENO);
        }
    }
    ~CapturedStdout() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
        if (savedErr_ >= 0) {
            dup2(savedErr_, STDERR_FILENO);
            close(savedErr_);
        }
        if (scratch_ != nullptr) std::fclose(scratch_);
    }
    // Where the output has come to: fd 1 shares the scratch file's offset.
    long Mark() {
        std::fflush(stdout);
        return scratch_ != nullptr ? static_cast<long>(lseek(STDOUT_FILENO, 0, SEEK_CUR)) : 0;
    }
    // The library's lines from mark up to the "ASSERT FAIL" line, trimmed and
    // joined, iniparser's own left out.
    std::string TextSince(long mark) {
        std::fflush(stdout);
        if (scratch_ == nullptr) return std::string();
        std::string text, joined;
        std::fseek(scratch_, mark, SEEK_SET);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, scratch_)) > 0) text.append(buf, n);
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find_first_of("\r\n", pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            if (line.compare(0, 12, "ASSERT FAIL:") == 0) break;
            if (line.compare(0, 11, "iniparser: ") == 0) continue;
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos) continue;
            line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
            joined += (joined.empty() ? "" : " ") + line;
        }
        return joined;
    }

    // The whole lines written so far that start with prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) {
        std::fflush(stdout);
        std::vector<std::string> lines;
        if (scratch_ == nullptr) return lines;
        std::fseek(scratch_, 0, SEEK_SET);
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t n;
        while ((n = getline(&line, &capacity, scratch_)) > 0) {
            std::string text(line, static_cast<size_t>(n));
            if (text.back() == '\n') text.pop_back();
            if (text.compare(0, prefix.size(), prefix) == 0) lines.push_back(text);
        }
        std::free(line);
        return lines;
    }

private:
    std::FILE* scratch_ = nullptr;
    int saved_ = -1;
    int savedErr_ = -1;
};

void CopyIniFiles(const std::string& from, const std::string& to) {
    std::error_code ec;
    for (const std::string& boardPath : IniFilesOfTree(from)) {
        const fs::path dst = fs::path(to + boardPath);
        fs::create_directories(dst.parent_path(), ec);
        fs::copy_file(from + boardPath, dst, fs::copy_options::overwrite_existing, ec);
    }
}

}  // namespace

Run WatchStartUp(LookupWatch& watch) {
    Run run;
    CapturedStdout captured;
    long lastMark = 0;  // where the output had come to at the last load or lookup
    watch.Clear();
    watch.OnEvent([&](const WatchedRead* r) {
        if (r == nullptr || r->inDictionary) lastMark = captured.Mark();
    });
    SystemInfo_SetFatalHandler(ThrowFatal);
    watch.Start();
    try {
        SystemInfo* si = SystemInfo::GetInstance();
        si->PreSetSystemInfo();
        si->SetSystemInfo();
        watch.StartUpDone();
        // Queries other components make later read more of the model INI.
        si->GetFacIrHeadCode0();
        si->GetFacIrHeadCode1();
        si->GetFacIrPowerkey();
        si->GetFacIrPanel1key();
        si->GetFacIrPanel2key();
        si->GetFacIrPanel3key();
        si->GetUserIrHeadCode0();
        si->GetUserIrHeadCode1();
        si->GetUserIrPowerkey();
        int value = 0;
        si->GetModuleParameter_int("lint:probe", &value, 0);
    } catch (const FatalStop& stop) {
        run.fatal = true;
        run.fatalAfterStartUp = watch.AfterStartUp();
        run.fatalSignature = stop.signature;
        run.fatalLine = stop.line;
        run.fatalMessage = captured.TextSince(lastMark);
        // What the end of the sequence would have released.
        std::free(SysIniBlock.m_pPanelName);
        SysIniBlock.m_pPanelName = nullptr;
        std::free(SysIniBlock.pHDCPFileName);
        SysIniBlock.pHDCPFileName = nullptr;
    }
    watch.Stop();
    watch.OnEvent(nullptr);
    SystemInfo_SetFatalHandler(nullptr);

    // Lookups outside any loaded file point at nothing lint can name.
    size_t lastEvent = 0;
    for (const Read& r : watch.Reads()) {
        if (!r.inDictionary) continue;
        run.reads.push_back(r);
        if (run.last == Run::Last::kNone || r.event >= lastEvent) {
            run.last = Run::Last::kRead;
            run.lastIndex = run.reads.size() - 1;
            lastEvent = r.event;
        }
    }
    run.loads = watch.Loads();
    for (size_t i = 0; i < run.loads.size(); ++i) {
        if (run.last == Run::Last::kNone || run.loads[i].event >= lastEvent) {
            run.last = Run::Last::kLoad;
            run.lastIndex = i;
            lastEvent = run.loads[i].event;
        }
    }
    run.wouldRepair = captured.LinesStartingWith("the start-up would ");
    return run;
}

std::vector<std::pair<std::string, std::string>> BackupPairs(const std::string& userRoot) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/systeminfo-lint-XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) return pairs;
    const std::string copy = tmpl;
    const std::string previousRoot = LibraryRoot();

    // Every file signed and no backup at all: the check then backs up each
    // file that has a backup, which names every pair it keeps.
    CopyIniFiles(userRoot, copy);
    std::error_code ec;
    for (const std::string& boardPath : IniFilesOfTree(copy))
        if (boardPath.compare(0, 16, "/CustomerBackup/") == 0) fs::remove(copy + boardPath, ec);
    setenv("SYSTEMINFO_ROOT", copy.c_str(), 1);
    // The copy is the tool's own: it is written also when the user's tree
    // is only read.
    const bool dryRun = files::WriterDryRun();
    files::SetWriterDryRun(false);
    SystemInfo* si = SystemInfo::GetInstance();
    dictionary* const heldSys = si->m_pSysIni;
    dictionary* const heldModel = si->m_pModelIni;
    si->m_pSysIni = si->m_pModelIni = nullptr;
    {
        CapturedStdout captured;
        for (const std::string& boardPath : IniFilesOfTree(copy))
            si->iniparser_UpdateCS(boardPath.c_str());
        SystemInfo_SetFatalHandler(ThrowFatal);
        std::vector<integrity::RepairDone> done;
        try {
            si->m_pSysIni = ini::Load("/config/sys.ini");
            si->m_pModelIni = ini::Load(ini::GetString(si->m_pSysIni, "model:gModelName", ""));
            integrity::CheckIniSet(*si, &done);
        } catch (const FatalStop&) {
            // A tree that cannot even name its files: the pairs found so far.
        }
        SystemInfo_SetFatalHandler(nullptr);
        for (const integrity::RepairDone& r : done)
            if (r.action == integrity::Repair::kBackUp) pairs.emplace_back(r.file, r.backup);
    }
    for (dictionary* d : {si->m_pSysIni, si->m_pModelIni})
        if (d != nullptr) iniparser_freedict(d);
    si->m_pSysIni = heldSys;
    si->m_pModelIni = heldModel;
    setenv("SYSTEMINFO_ROOT", previousRoot.c_str(), 1);
    files::SetWriterDryRun(dryRun);
    fs::remove_all(copy, ec);
    return pairs;
}

}  // namespace lint
}  // namespace tool
