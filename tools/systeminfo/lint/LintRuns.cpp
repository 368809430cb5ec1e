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
#include "session/CapturedOutput.h"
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
    CapturedOutput captured;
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
        CapturedOutput captured;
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
