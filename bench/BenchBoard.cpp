#include "BenchBoard.h"

#include <benchmark/benchmark.h>
#include <iniparser/iniparser.h>
#include <sys/stat.h>

#include <cstdio>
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

void StartUp() {
    SystemInfo* si = SystemInfo::GetInstance();
    si->SetSystemInfo();
    delete si;
    QuietSdk();
}

void QuietSdk() {
    sdkstub::Reset();
    sdkstub::Config().describeRecords = false;
}

namespace {

class ReadWatcher : public ini::Watcher {
public:
    void Loaded(const char* boardPath, const dictionary* d, const std::vector<int>&) override {
        std::lock_guard<std::mutex> lock(mutex_);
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
    for (size_t pos = text.find("\n[", from); pos != std::string::npos;
         pos = text.find("\n[", pos + 1)) {
        if (text.compare(pos + 1, prefix.size(), prefix) != 0) return pos + 1;
    }
    return text.size();
}

}  // namespace

std::string PcModes(long n) {
    std::string text = "[TotalModeCount]\nCount = " + std::to_string(n) + "\n";
    char mode[512];
    for (long i = 0; i < n; ++i) {
        std::snprintf(
            mode, sizeof mode,
            "\n[%ld]\nresolution = %ld\nHFreq = %ld\nVFreq = %ld\nHStart = 144\nVStart = 35\n"
            "HTotal = 800\nVTotal = 525\nVTotalTorance = 3\nADC_phase = 16\nu8StatusFlag = 0x00\n",
            i, i % 13, 315 + i, 600 + i % 150);
        text += mode;
    }
    return text;
}

void ShortGammaTables(const testsupport::BoardTree& board, int tables) {
    const char kPanel[] = "/config/panel/PNL_KR55_1920x1080.ini";
    std::string panel = board.Read(kPanel);
    const size_t first = panel.find("[gamma_table_0]");
    std::string channel = "{";
    for (int i = 0; i < 320; ++i) {
        char v[8];
        std::snprintf(v, sizeof v, "%s%02x", i ? "," : "", (i * 255 / 319) & 0xFF);
        channel += v;
    }
    channel += "}";
    std::string gamma;
    for (int t = 0; t < tables; ++t)
        gamma += "[gamma_table_" + std::to_string(t) + "]\nparameter_r = " + channel +
                 "\nparameter_g = " + channel + "\nparameter_b = " + channel + "\n";
    board.Write(kPanel,
                panel.replace(first, EndOfRun(panel, first, "[gamma_table_") - first, gamma));
}

std::unique_ptr<testsupport::BoardTree> LargeBoardCopy() {
    auto board = ExampleBoardCopy();
    board->Write("/config/pcmode/PcModeTimingTable.ini", PcModes(128));

    // Ten DLC sets, each a copy of the first, in place of the board's own.
    const char kDlc[] = "/config/DLC/DLC.ini";
    std::string dlc = board->Read(kDlc);
    const size_t first = dlc.find("[DLC_0]"), second = dlc.find("[DLC_1]");
    const std::string set = dlc.substr(first + 7, second - first - 7);
    std::string sets;
    for (int i = 0; i < 10; ++i) sets += "[DLC_" + std::to_string(i) + "]" + set;
    board->Write(kDlc, dlc.replace(first, EndOfRun(dlc, first, "[DLC_") - first, sets));

    ShortGammaTables(*board, 10);
    return board;
}

void LoadWithLibrary(const std::vector<std::string>& realPaths) {
    for (const std::string& p : realPaths) {
        dictionary* d = iniparser_load(p.c_str());
        benchmark::DoNotOptimize(d);
        iniparser_freedict(d);
    }
}

}  // namespace bench
