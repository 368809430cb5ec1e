/*
 * Builds temporary board trees of several sizes for the benchmarks, runs start-ups on them and
 * prepares the input of the bare INI library baseline. The grown trees begin as the example board
 * copy and have some of its files rewritten as text. Where the set of loaded INI files matters, a
 * watched start-up finds it out instead of a fixed list. Start-ups take no board argument and read
 * whatever tree the board root points at, so the right tree has to be current before one runs.
 */
#include "BenchBoard.h"

#include <iniparser/iniparser.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "IniWatch.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

namespace bench {

std::unique_ptr<testsupport::BoardTree> ExampleBoardCopy() {
    auto board = std::make_unique<testsupport::BoardTree>();
    board->CopyExampleBoard();
    QuietSdk();
    return board;
}

namespace {

// The SDK substitute's log of the run is dropped untimed: a real SDK keeps
// only copies of the records, which its calls already paid for.
void DropSdkLog(benchmark::State* state) {
    // WatchStartUp runs a start-up outside any benchmark loop, so there may be no timer to pause.
    if (state != nullptr) state->PauseTiming();
    QuietSdk();
    if (state != nullptr) state->ResumeTiming();
}

}  // namespace

void StartUp(benchmark::State* state) {
    SystemInfo* si = SystemInfo::GetInstance();
    si->SetSystemInfo();
    // The delete stays inside the timed part, so tearing the object down counts as part of a
    // start-up.
    delete si;
    DropSdkLog(state);
}

void StartUpWithCheck(benchmark::State* state) {
    SystemInfo* si = SystemInfo::GetInstance();
    si->LoadIniFile();
    si->CheckIniCS();
    si->SetSystemInfo();
    delete si;
    DropSdkLog(state);
}

void QuietSdk() {
    sdkstub::Reset();
    sdkstub::Config().describeRecords = false;
}

namespace {

// Notes the files a start-up loads and counts its lookups; the other events are ignored. The lock
// guards both against callbacks from several threads, while WatchStartUp reads the result without
// it, once the watcher is unset.
class ReadWatcher : public ini::Watcher {
public:
    void Loaded(const char* boardPath, const dictionary* d, const std::vector<int>&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null dictionary is a load that failed, so the file is left out. A file loaded twice is
        // listed twice.
        if (d != nullptr) reads.files.push_back(boardPath);
    }
    void Looked(const ini::Lookup&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads.lookups;
    }
    void StoredIn(size_t) override {}
    void FallsBackTo(const char*) override {}
    void EndsList() override {}
    void FillsByteList(size_t, int) override {}

    StartUpReads reads;

private:
    std::mutex mutex_;
};

}  // namespace

StartUpReads WatchStartUp(const testsupport::BoardTree& board) {
    ReadWatcher watcher;
    ini::SetWatcher(&watcher);
    StartUp();
    // The watcher lives on this stack frame, so it has to be unset before the function returns.
    ini::SetWatcher(nullptr);
    for (const std::string& f : watcher.reads.files) {
        struct stat st;
        if (stat(board.Path(f).c_str(), &st) == 0) watcher.reads.bytes += st.st_size;
    }
    return watcher.reads;
}

namespace {

// Where the run of sections named prefix... that starts at `from` ends: the
// first other section line after it, else the end of the text.
size_t EndOfRun(const std::string& text, size_t from, const std::string& prefix) {
    // Only a bracket right after a newline counts as a section line, so one inside a value is
    // passed over. The result is the position of the bracket itself, which leaves the newline
    // before it in the run.
    for (size_t pos = text.find("\n[", from); pos != std::string::npos;
         pos = text.find("\n[", pos + 1)) {
        if (text.compare(pos + 1, prefix.size(), prefix) != 0) return pos + 1;
    }
    return text.size();
}

const char kPanelIni[] = "/config/panel/PNL_KR55_1920x1080.ini";
const char kModelIni[] = "/config/model/Customer_KR55.ini";

// The example's model INI with GAMMA_BIN:bGammaBinFlags set to `flag`.
void SetGammaBinFlag(const testsupport::BoardTree& board, int flag) {
    std::string model = board.Read(kModelIni);
    // Takes the first place the key's name occurs and replaces all from its equals sign to the end
    // of the line, including a trailing comment. The model INI has to hold the key.
    const size_t at = model.find("bGammaBinFlags");
    const size_t eq = model.find('=', at), end = model.find('\n', at);
    model.replace(eq + 1, end - eq - 1, " " + std::to_string(flag));
    board.Write(kModelIni, model);
}

// The line cut to the items of its brace list that fit in `limit`
// characters; lines without a list, or short enough, stay as they are.
std::string CutList(const std::string& line, size_t limit) {
    const size_t open = line.find('{'), close = line.rfind('}');
    if (line.size() <= limit || open == std::string::npos || close == std::string::npos)
        return line;
    std::string out = line.substr(0, open + 1);
    size_t pos = open + 1;
    while (pos < close) {
        size_t comma = line.find(',', pos);
        if (comma == std::string::npos || comma > close) comma = close;
        // The 2 reserves room for a comma and the closing brace. With limit 12, "a = {10,20,30}"
        // takes 10 (9 characters) and 20 (12), stops at 30 (15), and comes out as "a = {10,20}".
        if (out.size() + (comma - pos) + 2 > limit) break;
        out += line.substr(pos, comma - pos + (comma < close ? 1 : 0));
        pos = comma + 1;
    }
    // Stopping early leaves the comma of the last item taken, which would otherwise end the list.
    if (out.back() == ',') out.pop_back();
    return out + line.substr(close);
}

}  // namespace

std::string PcModes(long n) {
    std::string text = "[TotalModeCount]\nCount = " + std::to_string(n) + "\n";
    char mode[512];
    for (long i = 0; i < n; ++i) {
        // Mode 14, for example, gets resolution 1, HFreq 329 and VFreq 614.
        std::snprintf(
            mode, sizeof mode,
            "\n[%ld]\nresolution = %ld\nHFreq = %ld\nVFreq = %ld\nHStart = 144\nVStart = 35\n"
            "HTotal = 800\nVTotal = 525\nVTotalTorance = 3\nADC_phase = 16\nu8StatusFlag = 0x00\n",
            i, i % 13, 315 + i, 600 + i % 150);
        text += mode;
    }
    return text;
}

void WriteGammaTables(const testsupport::BoardTree& board, int tables, int entries) {
    std::string panel = board.Read(kPanelIni);
    // The new tables go where the old run stood, so the panel INI must have a gamma_table_0
    // section.
    const size_t first = panel.find("[gamma_table_0]");
    std::string gamma;
    for (int t = 0; t < tables; ++t) {
        gamma += "[gamma_table_" + std::to_string(t) + "]\n";
        for (const char* channel : {"parameter_r", "parameter_g", "parameter_b"}) {
            gamma += std::string(channel) + " = {";
            for (int i = 0; i < entries; ++i) {
                char v[8];
                // A ramp from 0 to 255 shifted by the table number and wrapped to a byte, so
                // tables differ. With 386 entries, the last one of table 3 is 255 + 3 = 258,
                // written as 02. The division needs at least 2 entries.
                std::snprintf(v, sizeof v, "%s%02x", i ? "," : "",
                              (i * 255 / (entries - 1) + t) & 0xFF);
                gamma += v;
            }
            gamma += "}\n";
        }
    }
    board.Write(kPanelIni,
                panel.replace(first, EndOfRun(panel, first, "[gamma_table_") - first, gamma));
}

std::unique_ptr<testsupport::BoardTree> LargeBoardCopy() {
    auto board = ExampleBoardCopy();
    board->Write("/config/pcmode/PcModeTimingTable.ini", PcModes(128));

    // Ten DLC sets, each a copy of the first, in place of the board's own.
    const char kDlc[] = "/config/DLC/DLC.ini";
    std::string dlc = board->Read(kDlc);
    const size_t first = dlc.find("[DLC_0]"), second = dlc.find("[DLC_1]");
    // The 7 is the length of "[DLC_0]". The body runs up to "[DLC_1]", so the board's file needs
    // both sections, in that order.
    const std::string set = dlc.substr(first + 7, second - first - 7);
    std::string sets;
    for (int i = 0; i < 10; ++i) sets += "[DLC_" + std::to_string(i) + "]" + set;
    board->Write(kDlc, dlc.replace(first, EndOfRun(dlc, first, "[DLC_") - first, sets));

    WriteGammaTables(*board, 10, 386);
    SetGammaBinFlag(*board, 0);
    return board;
}

std::unique_ptr<testsupport::BoardTree> ScaledBoardCopy(int units) {
    auto board = ExampleBoardCopy();
    board->Write("/config/pcmode/PcModeTimingTable.ini", PcModes(16L * units));
    // The list is complete before the first file is rewritten. Section 1 key 3, for example, gets
    // the value 1 * 64 + 3 = 67.
    for (const std::string& f : WatchStartUp(*board).files) {
        std::string text = board->Read(f);
        for (int u = 0; u < units; ++u) {
            text += "\n[bench_extra_" + std::to_string(u) + "]\n";
            for (int k = 0; k < 64; ++k)
                text += "ExtraKey" + std::to_string(k) + " = " + std::to_string(u * 64 + k) + "\n";
        }
        board->Write(f, text);
    }
    return board;
}

BareLoad::BareLoad(const testsupport::BoardTree& board, benchmark::State& state) {
    namespace fs = std::filesystem;
    // Has to run before copy_ is made, because a new tree takes over the board root.
    const std::vector<std::string> files = WatchStartUp(board).files;
    copy_ = std::make_unique<testsupport::BoardTree>();
    setenv("SYSTEMINFO_ROOT", board.Root().c_str(), 1);  // the start-ups stay on board
    fs::copy(board.Root(), copy_->Root(), fs::copy_options::recursive);
    for (const std::string& f : files) {
        const std::string text = copy_->Read(f);
        std::string cut;
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            // CutList does not count what follows the closing brace; 1000 leaves 23 characters
            // below the library's limit for it.
            cut += CutList(text.substr(pos, end - pos), 1000);
            if (end < text.size()) cut += '\n';
            pos = end + 1;
        }
        copy_->Write(f, cut);
        paths_.push_back(copy_->Path(f));
        // A trial load outside the timed runs, since LoadWithLibrary does not report a file that
        // fails.
        dictionary* d = iniparser_load(paths_.back().c_str());
        if (d == nullptr) state.SkipWithError(("the bare library cannot load " + f).c_str());
        iniparser_freedict(d);
    }
    state.counters["files"] = static_cast<double>(paths_.size());
}

BareLoad::~BareLoad() = default;

void BareLoad::Run() const { LoadWithLibrary(paths_); }

void LoadWithLibrary(const std::vector<std::string>& realPaths) {
    for (const std::string& p : realPaths) {
        dictionary* d = iniparser_load(p.c_str());
        benchmark::DoNotOptimize(d);
        iniparser_freedict(d);
    }
}

}  // namespace bench
